// Putting an edited picture back into a frame, keeping what the import drops.
#include "editor/core/FrameStore.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"

namespace {

// The index of `color` in the table: `preferred` when it holds the colour,
// else the first exact match, else the nearest colour.
Integer IndexOfColor(const TGIFColorMap& table, const Byte* color, Integer preferred) {
  const Byte* rgb = table.RGBEntries();
  const Integer count = table.UsedEntries();
  if (rgb == nullptr || count == 0) return 0;
  if (preferred >= 0 && preferred < count && std::memcmp(rgb + 3 * preferred, color, 3) == 0)
    return preferred;
  Integer best = 0;
  long bestDistance = -1;
  for (Integer i = 0; i < count; ++i) {
    long distance = 0;
    for (int c = 0; c < 3; ++c) {
      const long d = static_cast<long>(rgb[3 * i + c]) - color[c];
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  return best;
}

bool SameColors(const TGIFColorMap& a, const TGIFColorMap& b) {
  return a.UsedEntries() == b.UsedEntries() && a.UsedEntries() > 0 &&
         std::memcmp(a.RGBEntries(), b.RGBEntries(), 3 * static_cast<size_t>(a.UsedEntries())) == 0;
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

void StoreFramePicture(TGIFImage& image, Integer index, TBitmap& picture) {
  TGIFSubImage* frame = image.Images->FrameAt(index);

  const bool usedGlobal = frame->LocalTable->UsedEntries() == 0;
  const bool transparent = frame->TransparencyOn && frame->ControlExtension != nullptr;
  Integer oldIndex = 0;
  Byte transparentColor[3] = {0, 0, 0};
  if (transparent) {
    oldIndex = frame->ControlExtension->QueryTransparentIndex();
    const TGIFColorMap& table = frame->ActiveColorTable();
    if (oldIndex < table.UsedEntries()) std::memcpy(transparentColor, table.RGBEntries() + 3 * oldIndex, 3);
  }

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

  if (usedGlobal && SameColors(*frame->LocalTable, image.GlobalColorTable())) {
    // The pixels index the same colours in the global table.
    frame->LocalTable->Reset();
    frame->RepackDescriptor();
  }
  if (transparent && frame->ControlExtension != nullptr) {
    frame->ControlExtension->TransparentIndexByte =
        static_cast<Byte>(IndexOfColor(frame->ActiveColorTable(), transparentColor, oldIndex));
  }
  // The cached rendering was made before the transparency came back.
  frame->DropBitmap();
  frame->DropMask();
}
