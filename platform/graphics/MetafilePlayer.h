// Playback of a metafile's records: the device context's state (objects,
// colours and modes, the window and viewport mapping, world transform,
// clipping, saved states, paths) and the drawing records, painted onto a
// raster surface.
#pragma once

#include "platform/graphics/MetafileRaster.h"
#include "platform/graphics/MetafileReader.h"

// Plays the records so that the picture's frame fills the box (left, top,
// width, height) of the surface. Raises EInvalidGraphic for a record that
// its size cannot hold or that names objects the file does not have.
void PlayMetafile(const TMetafileContent& metafile, TMetafileRaster& raster, double left, double top,
                  double width, double height);
