// TMetafile: a Windows metafile picture (WMF, placeable or plain, and EMF),
// drawn by playing its records onto the canvas.
#pragma once

#include <memory>

#include "platform/graphics/Graphic.h"
#include "platform/graphics/MetafileReader.h"

class TMetafile : public TGraphic {
public:
  TMetafile() = default;

  bool GetEmpty() override { return !content_; }
  // The size in screen pixels, from the placeable header or the frame;
  // setting it changes the size the picture is drawn at by Canvas.Draw.
  Integer GetWidth() override { return width_; }
  Integer GetHeight() override { return height_; }
  void SetWidth(Integer value) override;
  void SetHeight(Integer value) override;
  // The size in 0.01 mm.
  Integer MMWidth() const { return MulDiv(width_, 2540, kMetafileScreenPPI); }
  Integer MMHeight() const { return MulDiv(height_, 2540, kMetafileScreenPPI); }
  // An enhanced metafile (EMF) rather than a WMF.
  bool Enhanced() const { return content_ && content_->Kind == TMetafileKind::Emf; }
  // A WMF's units per inch (0 for EMF and empty pictures).
  Integer Inch() const { return content_ && !Enhanced() ? content_->Inch : 0; }

  // Plays the records so that the picture fills the rectangle; what the
  // picture does not paint keeps the canvas's pixels.
  void Draw(TCanvas& canvas, const TRect& rect) override;
  // Reads a metafile from the stream's position to its end. Raises
  // EInvalidGraphic for a damaged file; the picture then stays as it was.
  void LoadFromStream(TStream& stream) override;
  // Writes the metafile's bytes as they were read.
  void SaveToStream(TStream& stream) override;
  // Shares another metafile's records; none empties the picture.
  void Assign(TPersistent* source) override;
  void Clear();

private:
  std::shared_ptr<const TMetafileContent> content_;
  Integer width_ = 0, height_ = 0;
};
