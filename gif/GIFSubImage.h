// One frame of a GIF image: its image descriptor, pixel indices, local
// colour table, the extension blocks before it, and its stream form.
#pragma once

#include <memory>

#include "gif/GIFItems.h"
#include "platform/graphics/Graphics.h"

class TGIFImage;
class TGIFColorMap;
class TGIFLocalColorMap;
class TGIFExtensionList;
class TGIFGraphicControlExtension;

// The 10-byte image descriptor, byte for byte as in the file
// (little-endian fields).
struct TGIFImageDescriptor {
  Byte Separator = 0x2C;
  Word Left = 0;
  Word Top = 0;
  Word Width = 0;
  Word Height = 0;
  Byte Packed = 0;
};

// Bits of the descriptor's packed byte.
enum : Byte {
  idLocalColorTable = 0x80,
  idInterlaced = 0x40,
  idSorted = 0x20,
  idReserved = 0x18,
  idColorTableSize = 0x07,
};

// Placement parts of GetPlacement and SetPlacementPart.
enum : Integer { ppLeft = 1, ppTop = 2, ppWidth = 3, ppHeight = 4 };

class TGIFSubImage : public TGIFItem {
public:
  // The frame is made for the image but not added to its frame list; its
  // creator adds it.
  explicit TGIFSubImage(TGIFImage* image);
  ~TGIFSubImage() override;
  TGIFSubImage(const TGIFSubImage&) = delete;
  TGIFSubImage& operator=(const TGIFSubImage&) = delete;

  // Frees the extensions, empties the local table and the pixels and gives
  // the frame size 0 (left and top stay).
  void Reset();
  bool IsEmptyFrame() const;

  // Geometry. Parts: ppLeft, ppTop, ppWidth, ppHeight; others give 0 or do
  // nothing.
  Word GetPlacement(Integer part) const;
  void SetPlacementPart(Integer part, Word value);
  // Stores the four values; a new size drops the caches and gives fresh
  // pixels of 0; a frame beyond the logical screen grows the screen.
  void SetPlacement(Word left, Word top, Word width, Word height);
  // The frame on the logical screen (right and bottom exclusive).
  TRect FrameRect() const;
  Integer Left() const { return Descriptor.Left; }
  Integer Top() const { return Descriptor.Top; }
  Integer Width() const { return Descriptor.Width; }
  Integer Height() const { return Descriptor.Height; }

  // Pixels: one colour index per pixel, rows top-down, width bytes each.
  Byte PixelAt(Integer x, Integer y);
  Byte* RowAt(Integer y);
  void RequirePixels();
  void AllocatePixels();
  void ReleasePixels();
  Byte* Pixels() { return PixelBuffer.get(); }
  const Byte* Pixels() const { return PixelBuffer.get(); }

  // Colour tables: the local one when it has colours, else the image's
  // global one when that has colours, else the (empty) local one.
  TGIFColorMap& ActiveColorTable();
  bool IsInterlaced() const { return (Descriptor.Packed & idInterlaced) != 0; }
  Integer TableBitDepth() const;
  Integer TableSizeCode() const { return TableBitDepth() - 1; }

  // Stream form.
  TGIFFormatVersion RequiredVersion() override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  void RepackDescriptor();
  // The image data: LZW codes in data sub-blocks.
  void DecodeData(TStream& stream);
  void EncodeData(TStream& stream);

  // Copies another frame: descriptor, transparency, pixels, local table and
  // extensions (which then belong to this frame); none empties the frame.
  void Assign(TPersistent* source) override;

  // Optimisation: cropping, blanking and room for a transparent colour.
  // Crops to the smallest rectangle that holds a pixel other than the
  // transparent index; empties a frame that holds none.
  void TrimTransparentBorder();
  // Makes transparent the pixels that show the same colour as the earlier
  // frame at the same place of the logical screen.
  void BlankUnchanged(TGIFSubImage* previous);
  // The active table has colours and fewer than 256.
  bool HasRoomForColor();
  // An index for transparency that none of the frame's pixels uses.
  Integer ObtainTransparentIndex();

  // Caches of the rendering.
  void DropBitmap();
  // Deletes the mask; the next rendering builds it again.
  void DropMask();
  bool BitmapCached() const { return CachedBitmap != nullptr; }
  // The palette in which the frame is shown: the cached bitmap's, the
  // frame's own, a new web-safe one when the image dithers, a new one of the
  // local colours, else the image's (not kept). The frame keeps what it
  // answers.
  HPALETTE CurrentPalette();
  // The frame takes ownership of the palette (none is allowed); a cached
  // bitmap in another palette is dropped and the image told of the change.
  void ReplacePalette(HPALETTE palette);

  // The frame's data, named as in the file format.
  TGIFImageDescriptor Descriptor;
  std::unique_ptr<Byte[]> PixelBuffer;
  Integer PixelBufferSize = 0;
  std::unique_ptr<TGIFLocalColorMap> LocalTable;
  std::unique_ptr<TGIFExtensionList> ExtensionList;
  // Mirror of the transparency flag of the frame's graphic control extension.
  bool TransparencyOn = false;
  // The first graphic control extension made for this frame; it lives in
  // ExtensionList.
  TGIFGraphicControlExtension* ControlExtension = nullptr;

  // Caches (filled by the rendering).
  std::unique_ptr<TBitmap> CachedBitmap;
  HBITMAP MaskBitmap = nullptr;
  bool MaskStale = true;
  HPALETTE OwnPalette = nullptr;

private:
  // Fresh pixels of undefined value.
  void AllocateUnset();
};
