#include "platform/graphics/Metafile.h"

void TMetafile::LoadFromStream(TStream&) { throw EInvalidGraphic("Metafile pictures cannot be read"); }
