// TMetafile: a metafile picture (WMF and EMF). Reading metafiles is not
// built yet: loading one raises EInvalidGraphic.
#pragma once

#include "platform/graphics/Graphic.h"

class TMetafile : public TGraphic {
public:
  bool GetEmpty() override { return true; }
  Integer GetWidth() override { return width_; }
  Integer GetHeight() override { return height_; }
  void SetWidth(Integer value) override { width_ = value; }
  void SetHeight(Integer value) override { height_ = value; }
  bool GetTransparent() override { return true; }
  void Draw(TCanvas&, const TRect&) override {}
  // Raises EInvalidGraphic "Metafile pictures cannot be read".
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream&) override {}

private:
  Integer width_ = 0, height_ = 0;
};
