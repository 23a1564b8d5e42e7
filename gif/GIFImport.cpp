// Frame import from pictures: bitmaps of every depth (reduced to a palette
// when they have more than 8 bits), icons and metafiles with their
// transparency, and any other picture through a bitmap.
#include <array>
#include <exception>

#include "gif/ColorReduction.h"
#include "gif/DIB.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"

namespace {

constexpr const char* MaskTooSmall = "Transparency mask is smaller than the frame";

// The rows of a bitmap that covers the frame, with a progress notification
// before every 32nd.
template <class RowStep>
void ImportRows(TGIFSubImage& frame, TBitmap& bitmap, TPixelFormat format, RowStep&& step) {
  const Integer width = frame.Width(), height = frame.Height();
  TDIBReader reader(bitmap, format);
  if (bitmap.Width() < width || bitmap.Height() < height) RaiseGIFError(gifmsg::InvalidDimensions);
  TGIFImage* image = frame.Image();
  for (Integer y = 0; y < height; ++y) {
    if (y % 32 == 0)
      image->NotifyProgress(&frame, psRunning, static_cast<Byte>(MulDiv(y, 100, height)), false,
                            gifmsg::Converting);
    step(static_cast<const Byte*>(reader.RowAddress(y)), frame.RowAt(y), width);
  }
}

// The local table from a bitmap's palette.
void LoadColorsOf(TGIFColorMap& table, TBitmap& bitmap) { table.LoadPalette(bitmap.Palette()); }

}  // namespace

void TGIFSubImage::ImportBitmap(TBitmap& source) {
  // The source may be this frame's own cached bitmap, which the reset frees.
  std::unique_ptr<TBitmap> kept;
  if (&source == CachedBitmap.get()) kept = std::move(CachedBitmap);
  Reset();
  // The own palette shows the old colours. It goes now, while there is no
  // cached bitmap to go with it: the new colours would drop it later, and
  // the bitmap being converted with it.
  ReplacePalette(nullptr);
  if (source.Empty()) return;
  // A GIF frame is at most 65535 pixels wide and high.
  if (source.Width() > 0xFFFF || source.Height() > 0xFFFF) RaiseGIFError(gifmsg::ImageTooLarge);
  SetPlacementPart(ppWidth, static_cast<Word>(source.Width()));
  SetPlacementPart(ppHeight, static_cast<Word>(source.Height()));

  TGIFImage* image = Image();
  std::unique_ptr<TBitmap> converted;
  const TPixelFormat format = source.PixelFormat();
  if (format == pf1bit || format == pf4bit || format == pf8bit) {
    converted = std::make_unique<TBitmap>();
    converted->Assign(&source);
  } else {
    converted = ReduceToPalette(source, image->ReductionMethod, image->DitherKind, image->ReductionBits,
                                nullptr);
  }
  // The frame's own mask makes it transparent, not the picture's colour.
  converted->SetTransparent(false);
  AllocatePixels();

  image->NotifyProgress(this, psStarting, 0, false, gifmsg::Converting);
  try {
    switch (converted->PixelFormat()) {
      case pf1bit: ImportRows1(*converted); break;
      case pf4bit: ImportRows4(*converted); break;
      case pf8bit: ImportRows8(*converted); break;
      default: ImportRows24(*converted); break;
    }
    CachedBitmap = std::move(converted);
    if (source.Transparent()) TransparencyFromHandle(source.MaskHandle());
  } catch (...) {
    image->NotifyProgress(this, psEnding, 0, image->PaletteModified, gifmsg::Converting);
    throw;
  }
  image->NotifyProgress(this, psEnding, 100, image->PaletteModified, gifmsg::Converting);
}

void TGIFSubImage::ImportRows8(TBitmap& bitmap) {
  if (bitmap.HandleType() == bmDIB)
    LocalTable->LoadDCColors(bitmap.Canvas()->Handle());
  else
    LoadColorsOf(*LocalTable, bitmap);
  ImportRows(*this, bitmap, pf8bit,
             [](const Byte* row, Byte* pixels, Integer width) { std::copy(row, row + width, pixels); });
}

void TGIFSubImage::ImportRows4(TBitmap& bitmap) {
  LoadColorsOf(*LocalTable, bitmap);
  ImportRows(*this, bitmap, pf4bit, [](const Byte* row, Byte* pixels, Integer width) {
    // Two pixels a byte, the high nibble first; an odd width ends on a
    // high nibble.
    for (Integer x = 0; x < width; ++x)
      pixels[x] = static_cast<Byte>(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
  });
}

void TGIFSubImage::ImportRows1(TBitmap& bitmap) {
  LoadColorsOf(*LocalTable, bitmap);
  ImportRows(*this, bitmap, pf1bit, [](const Byte* row, Byte* pixels, Integer width) {
    for (Integer x = 0; x < width; ++x) pixels[x] = static_cast<Byte>((row[x / 8] >> (7 - x % 8)) & 1);
  });
}

void TGIFSubImage::ImportRows24(TBitmap& bitmap) {
  // The colours met last, searched from the one used last backwards: most
  // pictures repeat a few colours in runs.
  struct Slot {
    TColor color = 0;
    Integer index = -1;
  };
  std::array<Slot, 8> slots;
  Integer last = 0;
  TGIFColorMap& table = *LocalTable;
  ImportRows(*this, bitmap, pf24bit, [&](const Byte* row, Byte* pixels, Integer width) {
    for (Integer x = 0; x < width; ++x, row += 3) {
      const TColor color = TGIFColorMap::JoinColor(row[2], row[1], row[0]);
      Integer i = last, found = -1;
      do {
        const Slot& slot = slots[static_cast<size_t>(i)];
        if (slot.index < 0) break;
        if (slot.color == color) {
          found = slot.index;
          last = i;
          break;
        }
        i = (i + 7) % 8;
      } while (i != last);
      if (found < 0) {
        found = table.FindOrAppend(color);
        last = (last + 1) % 8;
        slots[static_cast<size_t>(last)] = Slot{color, found};
      }
      pixels[x] = static_cast<Byte>(found);
    }
  });
}

void TGIFSubImage::TransparencyFromMask(TBitmap& mask) {
  if (mask.Width() < Width() || mask.Height() < Height()) RaiseGIFError(MaskTooSmall);
  LocalTable->SortByUse();
  const Integer used = LocalTable->UsedEntries();
  if (used == 0 || used >= 256) return;
  const Integer index = LocalTable->AppendColor(clBlack);
  // The mask is read in a copy of 8 bits, 0 where it is black.
  TBitmap bytes;
  bytes.Assign(&mask);
  TDIBReader reader(bytes, pf8bit);
  bool changed = false;
  for (Integer y = 0; y < Height(); ++y) {
    const Byte* row = static_cast<const Byte*>(reader.RowAddress(y));
    Byte* pixels = RowAt(y);
    for (Integer x = 0; x < Width(); ++x) {
      if (row[x] == 0) continue;
      pixels[x] = static_cast<Byte>(index);
      changed = true;
    }
  }
  if (!changed) {
    LocalTable->RemoveAt(index);
    return;
  }
  auto control = std::make_unique<TGIFGraphicControlExtension>(this);
  control->StoreTransparentFlag(true);
  control->StoreTransparentIndex(index);
  ExtensionList->Add(std::move(control));
}

void TGIFSubImage::TransparencyFromHandle(HBITMAP mask) {
  if (mask == nullptr) return;
  TBorrowedBitmap wrapper(mask);
  TransparencyFromMask(wrapper);
}

void TGIFSubImage::IconTransparency(TIcon& icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon.Handle(), &info)) return;
  struct Free {
    ICONINFO& info;
    ~Free() {
      if (info.hbmMask) DeleteObject(info.hbmMask);
      if (info.hbmColor) DeleteObject(info.hbmColor);
    }
  } free{info};
  TransparencyFromHandle(info.hbmMask);
}

void TGIFSubImage::MetafileTransparency(TGraphic& graphic) {
  // Drawn on white and on black, the picture's own pixels are the same
  // twice and its background differs: their exclusive-or is black where
  // the picture paints and white elsewhere.
  TBitmap onWhite, onBlack;
  DrawPictureOnColor(onWhite, graphic, clWhite);
  DrawPictureOnColor(onBlack, graphic, clBlack);
  onWhite.Canvas()->SetCopyMode(cmSrcInvert);
  onWhite.Canvas()->Draw(0, 0, &onBlack);
  TransparencyFromMask(onWhite);
}

void TGIFSubImage::ImportGraphic(TGraphic& graphic) {
  Reset();
  if (graphic.Empty()) return;
  auto* icon = dynamic_cast<TIcon*>(&graphic);
  const bool metafile = dynamic_cast<TMetafile*>(&graphic) != nullptr;
  TBitmap picture;
  if (icon != nullptr || metafile) {
    try {
      DrawPictureOnBitmap(picture, graphic);
    } catch (const Exception&) {
      // When the copy is refused too, the picture's own reason for not
      // drawing (a damaged metafile's, say) is the one worth telling.
      const std::exception_ptr drawing = std::current_exception();
      try {
        picture.Assign(&graphic);
      } catch (const Exception&) {
        std::rethrow_exception(drawing);
      }
    }
  } else {
    try {
      picture.Assign(&graphic);
    } catch (const Exception&) {
      DrawPictureOnBitmap(picture, graphic);
    }
  }
  ImportBitmap(picture);
  if (icon != nullptr)
    IconTransparency(*icon);
  else if (metafile)
    MetafileTransparency(graphic);
}

void DrawPictureOnBitmap(TBitmap& bitmap, TGraphic& graphic) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(graphic.Width(), graphic.Height());
  bitmap.Canvas()->Draw(0, 0, &graphic);
}

void DrawPictureOnColor(TBitmap& bitmap, TGraphic& graphic, TColor color) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(graphic.Width(), graphic.Height());
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(color);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
  canvas->Draw(0, 0, &graphic);
}
