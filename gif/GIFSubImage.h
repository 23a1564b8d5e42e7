// One frame of a GIF image: its image descriptor, pixel indices, local
// colour table, the extension blocks before it, and its stream form.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "gif/GIFColorMap.h"
#include "gif/GIFDecoder.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFItems.h"
#include "platform/graphics/Graphics.h"

class TGIFImage;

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

// A part that its owner holds in place rather than on the heap, reached as
// through a pointer (a const owner does not make the part const, as with
// an owning pointer); it lives exactly as long as its owner.
template <class T>
class TInPlace {
public:
  template <class... Args>
  explicit TInPlace(Args&&... args) : part_(std::forward<Args>(args)...) {}
  T* operator->() const { return &part_; }
  T& operator*() const { return part_; }
  T* get() const { return &part_; }

private:
  mutable T part_;
};

// The image data that a frame was read with, byte for byte (code size,
// sub-blocks, terminator), and the size and row order it was coded in. It
// decodes to the frame's pixels for as long as the frame keeps it. The
// bytes lie in a block packed with others of the same file, or in a
// vector of their own.
struct TReadImageData {
  TReadImageData() = default;
  TReadImageData(const TReadImageData&) = delete;
  TReadImageData& operator=(const TReadImageData&) = delete;
  const Byte* Data = nullptr;
  size_t Size = 0;
  Word Width = 0;
  Word Height = 0;
  bool Interlaced = false;
  std::shared_ptr<void> Block;  // what holds Data, or none
  std::vector<Byte> Owned;      // or these hold it
};

// What the optimisation's steps may change in a frame's picture, kept so
// that it can be put back: place and size, pixels (shared with the frame
// until one of them writes) with the image data they were read from, local
// colours and transparency.
struct TKeptPicture {
  TGIFImageDescriptor Descriptor;
  std::shared_ptr<Byte[]> Pixels;
  std::shared_ptr<const TReadImageData> ReadData;
  Integer PixelBufferSize = 0;
  std::unique_ptr<TGIFLocalColorMap> Colors;
  bool HadControlExtension = false;
  bool Transparent = false;
  Byte TransparentIndex = 0;
};

class TGIFSubImage : public TGIFItem {
public:
  // The frame is made for the image but not added to its frame list; its
  // creator adds it.
  explicit TGIFSubImage(TGIFImage* image);
  // A new frame for the image, copied from the source as Assign copies it.
  TGIFSubImage(TGIFImage* image, TGIFSubImage& source);
  ~TGIFSubImage() override;
  TGIFSubImage(const TGIFSubImage&) = delete;
  TGIFSubImage& operator=(const TGIFSubImage&) = delete;

  // Frees the extensions, empties the local table and the pixels and gives
  // the frame size 0 (left and top stay).
  void Reset();
  bool IsEmptyFrame() const {
    return PixelBuffer == nullptr || PixelBufferSize == 0 || Descriptor.Height == 0 || Descriptor.Width == 0;
  }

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
  // A copy of a frame shares the pixels with its original until either of
  // them writes: Pixels() and RowAt() answer pixels that are this frame's
  // alone (copying shared ones first), for writing; ReadPixels() and
  // ReadRow() answer them for reading only.
  Byte PixelAt(Integer x, Integer y);
  Byte* RowAt(Integer y);
  const Byte* ReadRow(Integer y);
  void RequirePixels();
  void AllocatePixels();
  void ReleasePixels();
  Byte* Pixels();
  const Byte* Pixels() const { return PixelBuffer.get(); }
  const Byte* ReadPixels() const { return PixelBuffer.get(); }
  // Every pixel v becomes map[v]. The image data the frame was read with is
  // renamed along when its literals can be (GIFCodeRename.h), so that a
  // renumbering of the colours keeps the frame's length; else it goes.
  void RemapPixels(const TColorIndexMap& map);

  // Colour tables: the local one when it has colours, else the image's
  // global one when that has colours, else the (empty) local one.
  TGIFColorMap& ActiveColorTable();
  bool IsInterlaced() const { return (Descriptor.Packed & idInterlaced) != 0; }
  Integer TableBitDepth() const;
  Integer TableSizeCode() const { return TableBitDepth() - 1; }

  // Stream form. A frame read from a stream keeps the image data it was
  // read with while its pixels stay as that data gives them (a decoding
  // that warned keeps none; writing or replacing the pixels lets it go, as
  // does a copy's writing for the copy). Written with the LZW coder, such a
  // frame's image data is the kept one or the newly coded one, whichever
  // is smaller, so that the frame never takes more bytes than it was read
  // with.
  TGIFFormatVersion RequiredVersion() override;
  void SaveToStream(TStream& stream) override;
  // The same with the image's BitsPerPixel() given, which the frames of one
  // image share: saving all frames asks the image once, not once a frame.
  void SaveToStream(TStream& stream, Integer imageBits);
  void LoadFromStream(TStream& stream) override;
  void RepackDescriptor();
  // SaveToStream in two steps, for coding frames side by side: CodeImageData
  // readies the descriptor and codes the image data into `coded` (it changes
  // nothing but this frame's descriptor, so frames of one image may code on
  // threads of their own while nothing else changes the image); then
  // SaveCodedToStream writes the frame's blocks with those bytes as its
  // image data. What coding raised, `failure`, is raised after the bytes
  // coded until then, as SaveToStream raises it.
  void CodeImageData(TStream& coded, Integer imageBits);
  void SaveCodedToStream(TStream& stream, const std::vector<Byte>& coded,
                         const std::exception_ptr& failure);
  // LoadFromStream in two steps, for decoding frames side by side:
  // ReadUndecoded reads what LoadFromStream reads (and counts the pixels
  // against the image's budget) but takes the image data's bytes undecoded
  // into `coded`; false for a frame of extensions only. DecodeUndecoded then
  // decodes them into the pixels, its warnings going to `warning` instead
  // of the image; the frame keeps the bytes of a decoding without warnings
  // (`coded` is then empty), else `coded` keeps them. It changes nothing but this frame's
  // pixels, so frames of one image may decode on threads of their own while
  // nothing else reads or changes them. A failing decoding leaves the frame
  // in place (LoadFromStream unplaces it); rendering while loading is the
  // caller's.
  bool ReadUndecoded(TStream& stream, std::vector<Byte>& coded);
  void DecodeUndecoded(std::vector<Byte>& coded, const TGIFWarningSink& warning);
  // Takes the frame off the logical screen (place and size 0), so that
  // freeing a frame that was not read to its end leaves the screen alone.
  void Unplace();
  // The image data: LZW codes in data sub-blocks. A frame without local
  // colours is coded at the image's depth, imageBits when it is given.
  void DecodeData(TStream& stream);
  void EncodeData(TStream& stream);
  void EncodeData(TStream& stream, Integer imageBits);

  // Copies another frame: descriptor, transparency, pixels, local table and
  // extensions (which then belong to this frame); none empties the frame.
  // Bitmaps, other pictures and TPicture are imported (ImportBitmap below).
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
  // The picture as it stands, and whether it still stands so.
  TKeptPicture KeepPicture() const;
  bool PictureIs(const TKeptPicture& kept) const;
  // Puts a kept picture back; the delay, disposal and other extensions stay
  // as they are now. A graphic control extension made since goes again when
  // it carries nothing but the transparency.
  void RestorePicture(const TKeptPicture& kept);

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

  // Rendering. The cached bitmap, rendered first when there is none: 8 bits
  // per pixel in the colours of CurrentPalette, dithered to the web-safe
  // cube when the image dithers. It stays the frame's; callers may draw on
  // it. None for an empty frame and when a progress handler aborted.
  TBitmap* RenderedBitmap();
  // Drops the cached bitmap; with a bitmap, the frame is then rebuilt from
  // its picture (left and top stay). The bitmap may be the cached one.
  void ReplaceBitmap(TBitmap* bitmap);
  // True renders now, false drops the cached bitmap.
  void SetBitmapCached(bool cached);
  // An empty new bitmap in place of the cached one.
  void FreshBitmap();
  // Renders again when the mask is stale and the frame transparent; true
  // when there is a mask.
  bool MaskReady();
  // New bitmaps owned by the caller; the mask is built as well when it is
  // stale and the frame transparent.
  std::unique_ptr<TBitmap> RenderDirect();
  std::unique_ptr<TBitmap> RenderDithered();
  // Called by a graphic control extension of this frame that is being
  // freed, when it is the frame's link or transparent (no other one changes
  // the frame): the frame's link moves on to the next one in the list, and
  // the transparency mirror follows the linked extension.
  void ControlExtensionFreed(TGIFGraphicControlExtension* extension);
  // A bitmap target takes a copy of the rendered bitmap; others are refused.
  void AssignTo(TPersistent* dest) override;

  // Import from pictures, the other sources of Assign. The frame is rebuilt
  // from the picture (left and top stay) and keeps the converted bitmap as
  // its cached bitmap. Bitmaps of 1, 4 and 8 bits keep their colours and
  // indices; others are reduced with the image's reduction settings.
  void ImportBitmap(TBitmap& bitmap);
  // Icons and metafiles are drawn on a bitmap and carry their transparency
  // into the frame; other pictures are copied to a bitmap first.
  void ImportGraphic(TGraphic& graphic);
  // The pixels and the local table from the rows of a bitmap of the given
  // depth (ImportRows24 reads any other depth as 24 bits), which covers the
  // frame.
  void ImportRows1(TBitmap& bitmap);
  void ImportRows4(TBitmap& bitmap);
  void ImportRows8(TBitmap& bitmap);
  void ImportRows24(TBitmap& bitmap);
  // Pixels where the mask (at least the frame's size) is not black become a
  // new transparent colour, black appended to the local table, with a new
  // graphic control extension; nothing happens when no pixel changes or the
  // table has no room.
  void TransparencyFromMask(TBitmap& mask);
  // The same for a bitmap handle, which stays the caller's.
  void TransparencyFromHandle(HBITMAP mask);
  void IconTransparency(TIcon& icon);
  // Where the metafile leaves its background, the frame is transparent.
  void MetafileTransparency(TGraphic& graphic);

  // Drawing. The frame's place on the logical screen mapped into a target
  // rectangle (the platform's multiply-divide).
  TRect ScaledBounds(const TRect& target);
  // The frame in proportion to the logical screen inside the target, or
  // repeated at the screen's size over it; transparent through the mask.
  void PaintOn(TCanvas& canvas, const TRect& target, bool transparent, bool tile);
  // The rendered bitmap stretched into the rectangle, or tiled over it.
  // Nothing is drawn when there is none.
  void PaintStretched(TCanvas& canvas, const TRect& rect, bool transparent, bool tile);
  // Whether the frame may be drawn straight from its indices, without its
  // bitmap: nothing but the pixels decides what the bitmap would show.
  bool DrawsFromIndices();
  // PaintStretched straight from the indices, when the frame draws from
  // them, is not stretched, and the canvas holds a 32-bit DIB section and
  // copies plainly: the same pixels as through the bitmap, without making
  // it. False (nothing drawn) otherwise.
  bool ComposeOn(TCanvas& canvas, const TRect& rect, bool transparent, bool tile);
  // Whether PaintOn with this target would draw through ComposeOn.
  bool ComposesOn(TCanvas& canvas, const TRect& target, bool tile);

  // The frame's data, named as in the file format.
  TGIFImageDescriptor Descriptor;
  Integer PixelBufferSize = 0;
  TInPlace<TGIFLocalColorMap> LocalTable;
  TInPlace<TGIFExtensionList> ExtensionList;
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
  // The pixels (PixelBufferSize bytes), shared with the frames copied from
  // this one or that this one was copied from.
  std::shared_ptr<Byte[]> PixelBuffer;
  // The image data the pixels were read from; none once they are written
  // or replaced. Shared as the pixels are.
  std::shared_ptr<const TReadImageData> ReadData;
  // The kept image data when it still gives the pixels as the frame is
  // written now (its size and row order) with the LZW coder, else none.
  const TReadImageData* ReadDataToWrite();
  // Keeps the image data that the pixels were decoded from (all of
  // `coded`, which is emptied), coded in that row order, as ReadData.
  void KeepReadData(std::vector<Byte>& coded, bool interlaced);
  // The image data as written: the newly coded one or the kept one,
  // whichever is smaller.
  void WriteImageData(TStream& stream, Integer imageBits);
  // Pixels of undefined value, of the given size, for any frame, with
  // kDecodeRoom bytes behind them for the decoder.
  static std::shared_ptr<Byte[]> UnsetPixels(size_t size);
  // Makes shared pixels this frame's alone.
  void Unshare();
  // The copy of another frame into this empty one.
  void CopyParts(TGIFSubImage& source);
  // Reads the extensions, descriptor and local table, then calls readData
  // for the image data; false for a frame of extensions only.
  bool ReadFrame(TStream& stream, const std::function<void()>& readData);
  // Checks the frame's size and counts it against the image's budgets, with
  // the pixels that its image data (as CopyImageData copies it) cannot fill.
  void ReservePixels(const std::vector<Byte>& coded);
  // The image's BitsPerPixel() when this frame is coded at it, else 0.
  Integer ImageDepth();
  // Fresh pixels of undefined value.
  void AllocateUnset();
  // The image descriptor and the local colour table.
  void WriteDescriptorAndTable(TStream& stream);
};

// The graphic drawn at (0, 0) on the bitmap, which takes its size and 24
// bits per pixel (white where the graphic does not paint); DrawPictureOnColor
// fills it with the colour first.
void DrawPictureOnBitmap(TBitmap& bitmap, TGraphic& graphic);
void DrawPictureOnColor(TBitmap& bitmap, TGraphic& graphic, TColor color);

// Copies the source through a monochrome mask onto the destination,
// stretched from the source's size to the destination's: where the mask is
// 1 the destination stays, where it is 0 the source is taken. The mask DC
// holds the mask bitmap. Raises EOutOfResources when a DC or bitmap cannot
// be made.
bool TransparentBlit(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC source,
                     Integer sx, Integer sy, Integer swidth, Integer sheight, HDC mask, Integer mx,
                     Integer my);
