// Putting an edited picture back into a frame, keeping what the import drops.
#include "editor/core/FrameStore.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"

namespace {

bool SameColors(const TGIFColorMap& a, const TGIFColorMap& b) {
  return a.UsedEntries() == b.UsedEntries() && a.UsedEntries() > 0 &&
         std::memcmp(a.RGBEntries(), b.RGBEntries(), 3 * static_cast<size_t>(a.UsedEntries())) == 0;
}

// The frame's transparent pixels that the picture leaves as they were: it
// shows there the transparent colour or what the frame's rendering shows.
TPixelMask UnchangedTransparentPixels(TGIFSubImage& frame, TBitmap& picture, const Byte* color) {
  TPixelMask kept(picture.Width(), picture.Height());
  const TPixelMask was = TransparentPixels(frame);
  if (!was.Any()) return kept;
  const std::vector<Byte> rgb = PictureColors(picture);
  // The picture may be the rendering itself; then only the colour tells.
  TBitmap* rendering = frame.RenderedBitmap();
  std::vector<Byte> shown;
  if (rendering != nullptr && rendering != &picture && rendering->Width() == kept.Width &&
      rendering->Height() == kept.Height)
    shown = PictureColors(*rendering);
  for (Integer y = 0; y < kept.Height; ++y)
    for (Integer x = 0; x < kept.Width; ++x) {
      if (!was.At(x, y)) continue;
      const size_t at = 3 * (static_cast<size_t>(y) * kept.Width + x);
      if (std::memcmp(rgb.data() + at, color, 3) == 0 || (!shown.empty() && std::memcmp(rgb.data() + at, shown.data() + at, 3) == 0))
        kept.Set(x, y, true);
    }
  return kept;
}

// An index of the frame's table for its transparent pixels that none of
// the opaque ones uses; prefers one holding `color`, else appends `color`,
// else frees the least used colour of a full table by giving its pixels the
// nearest other colour.
Integer FreeIndex(TGIFSubImage& frame, const TPixelMask& transparent, const Byte* color) {
  TGIFColorMap& table = *frame.LocalTable;
  const Integer count = table.UsedEntries();
  std::array<Int64, 256> uses{};
  for (Integer y = 0; y < frame.Height(); ++y) {
    const Byte* row = frame.ReadRow(y);
    for (Integer x = 0; x < frame.Width(); ++x)
      if (!transparent.At(x, y)) ++uses[row[x]];
  }
  Integer unused = -1;
  for (Integer i = 0; i < count; ++i) {
    if (uses[i] != 0) continue;
    if (std::memcmp(table.RGBEntries() + 3 * i, color, 3) == 0) return i;
    if (unused < 0) unused = i;
  }
  if (unused >= 0) return unused;
  if (count < 256) return table.AppendColor(TGIFColorMap::JoinColor(color[0], color[1], color[2]));
  Integer least = 0;
  for (Integer i = 1; i < count; ++i)
    if (uses[i] < uses[least]) least = i;
  Integer nearest = -1;
  long best = -1;
  for (Integer i = 0; i < count; ++i) {
    if (i == least) continue;
    long distance = 0;
    for (int c = 0; c < 3; ++c) {
      const long d = static_cast<long>(table.RGBEntries()[3 * i + c]) - table.RGBEntries()[3 * least + c];
      distance += d * d;
    }
    if (best < 0 || distance < best) {
      nearest = i;
      best = distance;
    }
  }
  for (Integer y = 0; y < frame.Height(); ++y) {
    Byte* row = frame.RowAt(y);
    for (Integer x = 0; x < frame.Width(); ++x)
      if (row[x] == least && !transparent.At(x, y)) row[x] = static_cast<Byte>(nearest);
  }
  return least;
}

// Makes the frame transparent exactly at the mask's pixels, or opaque.
void ApplyTransparency(TGIFSubImage& frame, const TPixelMask& mask, const Byte* color) {
  bool any = false;
  for (Integer y = 0; y < frame.Height() && !any; ++y)
    for (Integer x = 0; x < frame.Width() && !any; ++x) any = mask.At(x, y);
  if (!any || frame.LocalTable->UsedEntries() == 0) {
    if (frame.ControlExtension) frame.ControlExtension->StoreTransparentFlag(false);
    frame.TransparencyOn = false;
    return;
  }
  const Integer index = FreeIndex(frame, mask, color);
  for (Integer y = 0; y < frame.Height(); ++y) {
    Byte* row = frame.RowAt(y);
    for (Integer x = 0; x < frame.Width(); ++x)
      if (mask.At(x, y)) row[x] = static_cast<Byte>(index);
  }
  if (!frame.ControlExtension) frame.ExtensionList->Add(std::make_unique<TGIFGraphicControlExtension>(&frame));
  frame.ControlExtension->StoreTransparentFlag(true);
  frame.ControlExtension->StoreTransparentIndex(index);
  frame.TransparencyOn = true;
}

// The picture's transparency flag, off while the frame takes the picture.
class OpaqueWhileImported {
public:
  explicit OpaqueWhileImported(TBitmap& picture) : picture_(picture), was_(picture.Transparent()) {
    if (was_) picture_.SetTransparent(false);
  }
  ~OpaqueWhileImported() {
    if (was_) picture_.SetTransparent(true);
  }
  OpaqueWhileImported(const OpaqueWhileImported&) = delete;
  OpaqueWhileImported& operator=(const OpaqueWhileImported&) = delete;

private:
  TBitmap& picture_;
  bool was_;
};

}  // namespace

void StoreFramePicture(TGIFImage& image, Integer index, TBitmap& picture, const TPixelMask* transparent) {
  TGIFSubImage* frame = image.Images->FrameAt(index);

  const bool usedGlobal = frame->LocalTable->UsedEntries() == 0;
  // The colour the transparent pixels had; black for a frame that had none.
  Byte transparentColor[3] = {0, 0, 0};
  if (frame->TransparencyOn && frame->ControlExtension != nullptr) {
    const Integer oldIndex = frame->ControlExtension->QueryTransparentIndex();
    const TGIFColorMap& table = frame->ActiveColorTable();
    if (oldIndex < table.UsedEntries()) std::memcpy(transparentColor, table.RGBEntries() + 3 * oldIndex, 3);
  }
  const TPixelMask mask =
      transparent ? *transparent : UnchangedTransparentPixels(*frame, picture, transparentColor);

  // The extensions leave the frame before the import frees them, and come
  // back in their order afterwards (also when the import fails).
  std::vector<std::unique_ptr<TGIFItem>> kept;
  TGIFExtensionList& extensions = *frame->ExtensionList;
  while (extensions.GetCount() > 0) {
    TGIFItem* item = extensions.GetItem(0);
    extensions.Remove(item);
    kept.emplace_back(item);
  }
  auto restore = [&] {
    // What the import made of the picture itself gives way to the kept blocks.
    extensions.Clear();
    frame->ControlExtension = nullptr;
    for (auto& item : kept) {
      if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(item.get());
          control != nullptr && frame->ControlExtension == nullptr)
        frame->ControlExtension = control;
      extensions.Add(std::move(item));
    }
    kept.clear();
    frame->TransparencyOn =
        frame->ControlExtension != nullptr && frame->ControlExtension->QueryTransparentFlag();
  };

  try {
    OpaqueWhileImported opaque(picture);
    frame->ReplaceBitmap(&picture);
  } catch (...) {
    restore();
    throw;
  }
  restore();

  ApplyTransparency(*frame, mask, transparentColor);
  if (usedGlobal && SameColors(*frame->LocalTable, image.GlobalColorTable())) {
    // The pixels index the same colours in the global table.
    frame->LocalTable->Reset();
    frame->RepackDescriptor();
  }
  // The cached rendering was made before the transparency came back.
  frame->DropBitmap();
  frame->DropMask();
}
