// Frame rendering: the cached bitmap made from the pixel indices (directly
// or dithered to the web-safe cube), the transparency mask, and the rules
// by which these caches are dropped and rebuilt.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "gif/ColorLookup.h"
#include "gif/DIB.h"
#include "gif/Dither.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFDIB.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"

namespace {

// The mask bits of one rendering: rows from the top, each padded to 16
// bits; bit 0x80 >> (x mod 8) of byte x div 8 is 1 where the pixel holds
// the transparent index.
class MaskBits {
public:
  MaskBits(Integer width, Integer height)
      : rowBytes_(((width + 15) / 16) * 2),
        bits_(static_cast<size_t>(rowBytes_) * static_cast<size_t>(height), 0) {}

  // The bits of row y for the pixels of `pixels` that equal `index`, eight
  // pixels to a byte.
  void SetRow(Integer y, const Byte* pixels, Integer width, Byte index) {
    Byte* row = bits_.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes_);
    Byte seen = 0;
    for (Integer x = 0; x < width; x += 8) {
      const Integer n = std::min<Integer>(8, width - x);
      Byte bits = 0;
      for (Integer k = 0; k < n; ++k) bits = static_cast<Byte>(bits | (pixels[x + k] == index) << (7 - k));
      row[x / 8] = static_cast<Byte>(row[x / 8] | bits);
      seen = static_cast<Byte>(seen | bits);
    }
    any_ = any_ || seen != 0;
  }
  bool Any() const { return any_; }
  HBITMAP CreateBitmap(Integer width, Integer height) const {
    return CheckGDIHandle(::CreateBitmap(width, height, 1, 1, bits_.data()));
  }

private:
  Integer rowBytes_;
  std::vector<Byte> bits_;
  bool any_ = false;
};

// What the row step of a rendering gets: the frame's row, the bitmap's row
// and, when the mask is wanted, the mask and the transparent index.
struct RowJob {
  Integer y;
  const Byte* pixels;
  Byte* out;
  MaskBits* mask;
  Byte transparent;
};

// The common frame of both renderers: a new 8-bit bitmap in the colours of
// CurrentPalette, rows from the top with a progress notification before
// every 32nd, and the mask when it is stale and the frame transparent.
template <class RowStep>
std::unique_ptr<TBitmap> RenderRows(TGIFSubImage& frame, RowStep&& step) {
  auto bitmap = std::make_unique<TBitmap>();
  const Integer width = frame.Width(), height = frame.Height();
  TDIBWriter writer(*bitmap, pf8bit, width, height, frame.CurrentPalette());
  // A frame that reads as transparent without a control extension has no
  // transparent index, so it gets no mask.
  const bool maskWanted = frame.MaskStale && frame.TransparencyOn && frame.ControlExtension != nullptr;
  frame.MaskStale = false;
  std::optional<MaskBits> mask;
  Byte transparent = 0;
  if (maskWanted) {
    transparent = frame.ControlExtension->QueryTransparentIndex();
    mask.emplace(width, height);
  }
  TGIFImage* image = frame.Image();
  for (Integer y = 0; y < height; ++y) {
    if (y % 32 == 0)
      image->NotifyProgress(&frame, psRunning, static_cast<Byte>(MulDiv(y, 100, height)), false,
                            gifmsg::Rendering);
    step(RowJob{y, frame.ReadRow(y), static_cast<Byte*>(writer.RowAddress(y)),
                mask ? &*mask : nullptr, transparent});
  }
  writer.StoreIntoBitmap();
  if (mask && mask->Any()) {
    HBITMAP made = mask->CreateBitmap(width, height);
    if (frame.MaskBitmap != nullptr) DeleteObject(frame.MaskBitmap);
    frame.MaskBitmap = made;
  }
  return bitmap;
}

// The colours of a table as 256 entries (red, green, blue); indices beyond
// the table show black, as they do in the directly rendered bitmap.
std::array<std::array<Byte, 3>, 256> ColorsOf(const TGIFColorMap& table) {
  std::array<std::array<Byte, 3>, 256> colors{};
  const Byte* entries = table.RGBEntries();
  const Integer count = entries ? std::min<Integer>(table.UsedEntries(), 256) : 0;
  for (Integer i = 0; i < count; ++i)
    colors[static_cast<size_t>(i)] = {entries[3 * i], entries[3 * i + 1], entries[3 * i + 2]};
  return colors;
}

}  // namespace

TBitmap* TGIFSubImage::RenderedBitmap() {
  if (CachedBitmap != nullptr || IsEmptyFrame()) return CachedBitmap.get();
  TGIFImage* image = Image();
  auto finish = [&](Byte percent) {
    image->NotifyProgress(this, psEnding, percent, image->PaletteModified, gifmsg::Rendering);
    if (image->PaletteModified) image->Changed(this);
  };
  try {
    image->NotifyProgress(this, psStarting, 0, false, gifmsg::Rendering);
    try {
      std::unique_ptr<TBitmap> bitmap = image->WantsDither() ? RenderDithered() : RenderDirect();
      CachedBitmap = std::move(bitmap);
    } catch (...) {
      finish(0);
      throw;
    }
    finish(100);
  } catch (const EAbort&) {
    // An aborted rendering ends silently, with whatever is cached by now.
  }
  return CachedBitmap.get();
}

std::unique_ptr<TBitmap> TGIFSubImage::RenderDirect() {
  const Integer width = Width();
  return RenderRows(*this, [width](const RowJob& row) {
    std::copy(row.pixels, row.pixels + width, row.out);
    if (row.mask != nullptr) row.mask->SetRow(row.y, row.pixels, width, row.transparent);
  });
}

std::unique_ptr<TBitmap> TGIFSubImage::RenderDithered() {
  const Integer width = Width();
  TNetscapeColorLookup lookup;
  TFloydSteinbergDitherer ditherer(width, lookup);
  const auto colors = ColorsOf(ActiveColorTable());
  // Transparent pixels keep an index of their own colour's level in the
  // cube, one up (1 for black, 216 for white).
  Byte fill = 0;
  if (TransparencyOn && ControlExtension != nullptr) {
    const auto& c = colors[ControlExtension->QueryTransparentIndex()];
    fill = static_cast<Byte>((MulDiv(36, c[0], 51) + MulDiv(6, c[1], 51) + c[2] / 51 + 1) % 256);
  }
  std::vector<Byte> bgr(static_cast<size_t>(width) * 3);
  return RenderRows(*this, [&](const RowJob& row) {
    for (Integer x = 0; x < width; ++x) {
      const auto& c = colors[row.pixels[x]];
      bgr[3 * static_cast<size_t>(x)] = c[2];
      bgr[3 * static_cast<size_t>(x) + 1] = c[1];
      bgr[3 * static_cast<size_t>(x) + 2] = c[0];
    }
    if (row.mask == nullptr) {
      ditherer.MapRow(bgr.data(), row.out);
    } else {
      std::fill(row.out, row.out + width, fill);
      row.mask->SetRow(row.y, row.pixels, width, row.transparent);
      for (Integer x = ditherer.CurrentColumn(); x >= 0 && x < width; x = ditherer.CurrentColumn()) {
        if (row.pixels[x] == row.transparent) {
          ditherer.AdvanceColumn();
        } else {
          const Byte* p = &bgr[3 * static_cast<size_t>(x)];
          Byte r, g, b;
          row.out[x] = ditherer.MapPixel(p[2], p[1], p[0], r, g, b);
        }
      }
    }
    ditherer.AdvanceRow();
  });
}

void TGIFSubImage::ReplaceBitmap(TBitmap* bitmap) {
  // The bitmap may be the cached one; it lives until the frame has taken
  // its picture.
  std::unique_ptr<TBitmap> source;
  if (bitmap != nullptr && bitmap == CachedBitmap.get()) source = std::move(CachedBitmap);
  DropBitmap();
  if (bitmap != nullptr) Assign(bitmap);
}

void TGIFSubImage::SetBitmapCached(bool cached) {
  if (cached == BitmapCached()) return;
  if (cached)
    RenderedBitmap();
  else
    DropBitmap();
}

void TGIFSubImage::FreshBitmap() {
  DropBitmap();
  CachedBitmap = std::make_unique<TBitmap>();
}

bool TGIFSubImage::MaskReady() {
  if (MaskStale && TransparencyOn) {
    DropBitmap();
    RenderedBitmap();
  }
  return MaskBitmap != nullptr;
}

void TGIFSubImage::ControlExtensionFreed(TGIFGraphicControlExtension* extension) {
  if (ControlExtension == extension) {
    ControlExtension = nullptr;
    for (Integer i = 0; i < ExtensionList->GetCount(); ++i) {
      auto* next = dynamic_cast<TGIFGraphicControlExtension*>(ExtensionList->GetItem(i));
      if (next != nullptr && next != extension) {
        ControlExtension = next;
        break;
      }
    }
  }
  TransparencyOn = ControlExtension != nullptr && ControlExtension->QueryTransparentFlag();
}

void TGIFSubImage::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    bitmap->Assign(RenderedBitmap());
    return;
  }
  TGIFItem::AssignTo(dest);
}
