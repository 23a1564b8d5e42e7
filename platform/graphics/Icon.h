// TIcon: an icon picture (ICO files of 1, 4, 8, 24 and 32 bits with their
// AND masks). Drawing leaves the target where the mask is set.
#pragma once

#include <vector>

#include "platform/graphics/Graphic.h"

class TIcon : public TGraphic {
public:
  TIcon() = default;
  ~TIcon() override;

  bool GetEmpty() override { return handle_ == nullptr; }
  Integer GetWidth() override { return width_; }
  Integer GetHeight() override { return height_; }
  // The size of an icon cannot be set: EInvalidGraphicOperation.
  void SetWidth(Integer value) override;
  void SetHeight(Integer value) override;
  bool GetTransparent() override { return true; }

  // The icon handle (none while empty); SetHandle takes ownership.
  HICON Handle() const { return handle_; }
  void SetHandle(HICON value);
  HICON ReleaseHandle();

  void Draw(TCanvas& canvas, const TRect& rect) override;
  // Reads an ICO file from the rest of the stream and takes the image
  // nearest to 32 x 32 pixels, the deepest of those. Every size is checked
  // against the data (EInvalidGraphic).
  void LoadFromStream(TStream& stream) override;
  // The file as it was read, or a one-image ICO file of the handle.
  void SaveToStream(TStream& stream) override;
  void Assign(TPersistent* source) override;

private:
  void Take(HICON handle, std::vector<Byte> file);
  HICON handle_ = nullptr;
  std::vector<Byte> file_;
  Integer width_ = 0, height_ = 0;
};
