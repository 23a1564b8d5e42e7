#include "gif/GIFSubImage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "gif/GIFCodeRename.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFDecoder.h"
#include "gif/GIFEncoder.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFRLEEncoder.h"
#include "gif/GIFStreams.h"
#include "gif/ItemBlocks.h"
#include "gif/Octree.h"
#include "platform/rtl/Memory.h"

namespace {

void PutWord(Byte* p, Word value) {
  p[0] = static_cast<Byte>(value & 0xFF);
  p[1] = static_cast<Byte>(value >> 8);
}

Word GetWord(const Byte* p) { return static_cast<Word>(p[0] | (p[1] << 8)); }

// Image data whose sub-blocks end with the terminator and nothing after it.
bool Terminated(const std::vector<Byte>& coded) {
  size_t at = 1;
  while (at < coded.size() && coded[at] != 0) at += size_t(coded[at]) + 1;
  return at + 1 == coded.size();
}

Integer LargestIndex(const Byte* pixels, Integer count) {
  Byte largest = 0;
  for (Integer i = 0; i < count; ++i) largest = std::max(largest, pixels[i]);
  return largest;
}

}  // namespace

// Pixels of undefined value. Their reference count lives apart from them,
// among the frames' small blocks: copying and freeing a frame touches only
// the count, and the counts of an image's frames lie close together instead
// of one at the head of each frame's pixels.
// While a packer is current (as while a file is read), pixels of up to
// 16 KiB and those of 64 to 256 KiB are packed into its shared areas, each
// frame still owning its own: the small ones so that the frames of a file
// cost the heap a few blocks, the large ones into areas of huge pages.
// Large pixels start on a page boundary, so that copying one frame's pixels
// into another's reads and writes the same offsets within their pages: a
// processor copies that fastest, as no write looks to it like the address
// of a read that follows.
// Pixels of 2 MiB and more start on a boundary of the kernel's huge pages
// and ask for them: fresh memory then arrives in a few large pieces instead
// of one fault for every 4 KiB.
// Every block has room for the decoder's whole stores behind the pixels.
std::shared_ptr<Byte[]> TGIFSubImage::UnsetPixels(size_t size) {
  constexpr size_t page = 4096, large = 16 * page, huge = size_t(2) << 20;
  size += kDecodeRoom;
  TBlockPacker* packer = TBlockPacker::Current();
  const bool small = size <= TBlockPacker::kSmallLargest;
  if (packer != nullptr && (small || (size >= large && size <= TBlockPacker::kLargest))) {
    std::shared_ptr<void> area;
    if (Byte* block = static_cast<Byte*>(small ? packer->TakeSmall(size, area) : packer->Take(size, area)))
      return std::shared_ptr<Byte[]>(block, [area = std::move(area)](Byte*) {}, itemblocks::Allocator<Byte>());
  }
  if (size < large)
    return std::shared_ptr<Byte[]>(new Byte[size], std::default_delete<Byte[]>(), itemblocks::Allocator<Byte>());
  if (size >= huge) {
    Byte* block = static_cast<Byte*>(::operator new[](size, std::align_val_t(huge)));
    madvise(block, size & ~(huge - 1), MADV_HUGEPAGE);
    return std::shared_ptr<Byte[]>(
        block, [](Byte* p) { ::operator delete[](p, std::align_val_t(huge)); }, itemblocks::Allocator<Byte>());
  }
  Byte* block = new Byte[size + page - 1];
  Byte* start = block + (page - reinterpret_cast<std::uintptr_t>(block) % page) % page;
  return std::shared_ptr<Byte[]>(start, [block](Byte*) { delete[] block; }, itemblocks::Allocator<Byte>());
}

TGIFSubImage::TGIFSubImage(TGIFImage* image)
    : TGIFItem(image),
      LocalTable(this),
      ExtensionList(image) {}

TGIFSubImage::TGIFSubImage(TGIFImage* image, TGIFSubImage& source) : TGIFSubImage(image) {
  CopyParts(source);
}

TGIFSubImage::~TGIFSubImage() {
  if (OwnerList() != nullptr) OwnerList()->Remove(this);
  if (Image() != nullptr && Image()->BeingFreed()) {
    // The image goes as well: only the extensions, which tell this frame of
    // their going, are freed while the frame is whole. With no link left
    // there is no next control extension to look for.
    ControlExtension = nullptr;
    ExtensionList->Clear();
  } else {
    // Reset can grow the logical screen and report warnings; a handler that
    // raises must not end the program from a destructor.
    try {
      Reset();
    } catch (...) {
    }
  }
  DropBitmap();
  DropMask();
  if (OwnPalette != nullptr) DeleteObject(OwnPalette);
  OwnPalette = nullptr;
  // The local table is freed after this with the frame's other members, the
  // bitmap among them: it has no frame left to tell.
  LocalTable->ForgetFrame();
}

void TGIFSubImage::Reset() {
  ExtensionList->Clear();
  LocalTable->Reset();
  ReleasePixels();
  TransparencyOn = false;
  ControlExtension = nullptr;
  DropBitmap();
  DropMask();
  // A frame without place and size (as a new one) has nothing to give the
  // logical screen.
  if (Descriptor.Left == 0 && Descriptor.Top == 0 && Descriptor.Width == 0 && Descriptor.Height == 0) return;
  SetPlacementPart(ppHeight, 0);
  SetPlacementPart(ppWidth, 0);
}

Word TGIFSubImage::GetPlacement(Integer part) const {
  switch (part) {
    case ppLeft: return Descriptor.Left;
    case ppTop: return Descriptor.Top;
    case ppWidth: return Descriptor.Width;
    case ppHeight: return Descriptor.Height;
    default: return 0;
  }
}

void TGIFSubImage::SetPlacementPart(Integer part, Word value) {
  Word left = Descriptor.Left, top = Descriptor.Top;
  Word width = Descriptor.Width, height = Descriptor.Height;
  switch (part) {
    case ppLeft: left = value; break;
    case ppTop: top = value; break;
    case ppWidth: width = value; break;
    case ppHeight: height = value; break;
    default: return;
  }
  SetPlacement(left, top, width, height);
}

void TGIFSubImage::SetPlacement(Word left, Word top, Word width, Word height) {
  bool sizeChanged = width != Descriptor.Width || height != Descriptor.Height;
  Descriptor.Left = left;
  Descriptor.Top = top;
  Descriptor.Width = width;
  Descriptor.Height = height;
  if (sizeChanged) {
    DropBitmap();
    DropMask();
    AllocatePixels();
  }
  TGIFImage* image = Image();
  bool warned = false;
  Integer right = Integer(left) + width;
  Integer bottom = Integer(top) + height;
  if (image->GetWidth() < right) {
    if (image->GetWidth() >= 1) {
      ReportWarning(gsWarning, gifmsg::WidthTooSmall);
      warned = true;
    }
    image->SetWidth(right);
  }
  if (image->GetHeight() < bottom) {
    if (image->GetHeight() >= 1) {
      ReportWarning(gsWarning, gifmsg::HeightTooSmall);
      warned = true;
    }
    image->SetHeight(bottom);
  }
  if (warned) ReportWarning(gsWarning, gifmsg::ExceedsScreen);
}

TRect TGIFSubImage::FrameRect() const {
  return TRect{Left(), Top(), Left() + Width(), Top() + Height()};
}

Byte TGIFSubImage::PixelAt(Integer x, Integer y) {
  if (x < 0 || x >= Width()) RaiseGIFError(gifmsg::BadPixelCoordinates);
  return ReadRow(y)[x];
}

const Byte* TGIFSubImage::ReadRow(Integer y) {
  if (y < 0 || y >= Height()) RaiseGIFError(gifmsg::BadPixelCoordinates);
  RequirePixels();
  return PixelBuffer.get() + static_cast<size_t>(y) * static_cast<size_t>(Width());
}

Byte* TGIFSubImage::RowAt(Integer y) {
  ReadRow(y);
  return Pixels() + static_cast<size_t>(y) * static_cast<size_t>(Width());
}

Byte* TGIFSubImage::Pixels() {
  Unshare();
  // The pixels may change: the image data they were read from may no longer
  // give them.
  ReadData.reset();
  return PixelBuffer.get();
}

void TGIFSubImage::RemapPixels(const TColorIndexMap& map) {
  const std::shared_ptr<const TReadImageData> read = ReadData;
  Byte* pixels = Pixels();
  if (pixels == nullptr) return;
  const Int64 count = Int64(Width()) * Height();
  for (Int64 i = 0; i < count; ++i) pixels[i] = map[pixels[i]];
  if (read == nullptr || read->Width != Descriptor.Width || read->Height != Descriptor.Height) return;
  std::vector<Byte> renamed(read->Data, read->Data + read->Size);
  if (RenameLiterals(renamed, count, map)) KeepReadData(renamed, read->Interlaced);
}

void TGIFSubImage::KeepReadData(std::vector<Byte>& coded, bool interlaced) {
  auto read = std::allocate_shared<TReadImageData>(itemblocks::Allocator<TReadImageData>());
  read->Width = Descriptor.Width;
  read->Height = Descriptor.Height;
  read->Interlaced = interlaced;
  read->Size = coded.size();
  // The frames of a file being read keep small data together; other data
  // is kept in a block of exactly its size, as a buffer grown while reading
  // holds up to twice that.
  TBlockPacker* packer = TBlockPacker::Current();
  Byte* block = nullptr;
  if (packer != nullptr && coded.size() <= TBlockPacker::kSmallLargest)
    block = static_cast<Byte*>(packer->TakeSmall(coded.size(), read->Block));
  if (block != nullptr) {
    std::memcpy(block, coded.data(), coded.size());
    read->Data = block;
  } else {
    if (coded.capacity() == coded.size())
      read->Owned = std::move(coded);
    else
      read->Owned.assign(coded.begin(), coded.end());
    read->Data = read->Owned.data();
  }
  coded.clear();
  ReadData = std::move(read);
}

void TGIFSubImage::Unshare() {
  if (PixelBuffer == nullptr || PixelBuffer.use_count() == 1) return;
  auto own = UnsetPixels(static_cast<size_t>(PixelBufferSize));
  std::memcpy(own.get(), PixelBuffer.get(), static_cast<size_t>(PixelBufferSize));
  PixelBuffer = std::move(own);
}

void TGIFSubImage::RequirePixels() {
  if (PixelBuffer == nullptr) AllocatePixels();
  if (PixelBufferSize == 0) RaiseGIFError(gifmsg::EmptyImage);
}

void TGIFSubImage::AllocatePixels() {
  AllocateUnset();
  if (PixelBuffer) std::memset(PixelBuffer.get(), 0, static_cast<size_t>(PixelBufferSize));
}

void TGIFSubImage::AllocateUnset() {
  ReleasePixels();
  Int64 size = Int64(Width()) * Height();
  if (size == 0) return;
  PixelBuffer = UnsetPixels(static_cast<size_t>(size));
  PixelBufferSize = static_cast<Integer>(size);
}

void TGIFSubImage::ReleasePixels() {
  PixelBuffer.reset();
  ReadData.reset();
  PixelBufferSize = 0;
}

TGIFColorMap& TGIFSubImage::ActiveColorTable() {
  if (LocalTable->UsedEntries() > 0) return *LocalTable;
  TGIFColorMap& global = Image()->GlobalColorTable();
  if (global.UsedEntries() > 0) return global;
  return *LocalTable;
}

Integer TGIFSubImage::TableBitDepth() const { return LocalTable->GetBitDepth(); }

TGIFFormatVersion TGIFSubImage::RequiredVersion() {
  if (LocalTable->SortedByUse() || ExtensionList->GetCount() > 0) return fv89a;
  return fv87a;
}

void TGIFSubImage::RepackDescriptor() {
  if (LocalTable->UsedEntries() > 0) {
    Byte packed = idLocalColorTable;
    if (LocalTable->SortedByUse()) packed |= idSorted;
    packed |= static_cast<Byte>(TableSizeCode() & idColorTableSize);
    Descriptor.Packed = packed;
  } else {
    Descriptor.Packed &= idInterlaced | idReserved;
  }
}

void TGIFSubImage::SaveToStream(TStream& stream) { SaveToStream(stream, ImageDepth()); }

void TGIFSubImage::SaveToStream(TStream& stream, Integer imageBits) {
  ExtensionList->SaveToStream(stream);
  if (IsEmptyFrame()) return;
  RepackDescriptor();
  WriteDescriptorAndTable(stream);
  WriteImageData(stream, imageBits);
}

void TGIFSubImage::CodeImageData(TStream& coded, Integer imageBits) {
  if (IsEmptyFrame()) return;
  RepackDescriptor();
  WriteImageData(coded, imageBits);
}

const TReadImageData* TGIFSubImage::ReadDataToWrite() {
  if (ReadData == nullptr || Image()->CodeKind != ckLZW) return nullptr;
  if (ReadData->Width != Descriptor.Width || ReadData->Height != Descriptor.Height ||
      ReadData->Interlaced != IsInterlaced())
    return nullptr;
  return ReadData.get();
}

void TGIFSubImage::WriteImageData(TStream& stream, Integer imageBits) {
  const TReadImageData* read = ReadDataToWrite();
  if (read == nullptr) return EncodeData(stream, imageBits);
  // Coded again, the data may come out larger than the coder that wrote
  // the file made it: the smaller one is written, the kept one when they
  // are equal.
  TMemoryStream coded;
  try {
    EncodeData(coded, imageBits);
  } catch (...) {
    stream.WriteBuffer(coded.Bytes().data(), Integer(coded.Bytes().size()));
    throw;
  }
  if (coded.Bytes().size() < read->Size)
    stream.WriteBuffer(coded.Bytes().data(), Integer(coded.Bytes().size()));
  else
    stream.WriteBuffer(read->Data, Integer(read->Size));
}

void TGIFSubImage::SaveCodedToStream(TStream& stream, const std::vector<Byte>& coded,
                                     const std::exception_ptr& failure) {
  ExtensionList->SaveToStream(stream);
  if (IsEmptyFrame()) return;
  WriteDescriptorAndTable(stream);
  if (!coded.empty()) stream.WriteBuffer(coded.data(), Integer(coded.size()));
  if (failure) std::rethrow_exception(failure);
}

void TGIFSubImage::WriteDescriptorAndTable(TStream& stream) {
  Byte bytes[10];
  bytes[0] = Descriptor.Separator;
  PutWord(bytes + 1, Descriptor.Left);
  PutWord(bytes + 3, Descriptor.Top);
  PutWord(bytes + 5, Descriptor.Width);
  PutWord(bytes + 7, Descriptor.Height);
  bytes[9] = Descriptor.Packed;
  stream.WriteBuffer(bytes, sizeof bytes);
  LocalTable->WriteTable(stream);
}

void TGIFSubImage::LoadFromStream(TStream& stream) {
  if (ReadFrame(stream, [&] { DecodeData(stream); }) && RenderWhileLoading) RenderedBitmap();
}

bool TGIFSubImage::ReadUndecoded(TStream& stream, std::vector<Byte>& coded) {
  return ReadFrame(stream, [&] {
    CopyImageData(stream, coded);
    ReservePixels(coded);
  });
}

void TGIFSubImage::DecodeUndecoded(std::vector<Byte>& coded, const TGIFWarningSink& warning) {
  Byte fill = 0;
  if (TransparencyOn && ControlExtension != nullptr) fill = ControlExtension->QueryTransparentIndex();
  // The decoder sets every pixel: those the data does not reach to the fill
  // value.
  AllocateUnset();
  // A file that ends where the image data should begin is cut short: the
  // frame keeps the fill value, and the reader hears of it.
  if (coded.empty()) {
    if (PixelBuffer) std::memset(PixelBuffer.get(), fill, static_cast<size_t>(PixelBufferSize));
    warning(gsWarning, gifmsg::PrematureEOF);
    return;
  }
  bool warned = false;
  DecodeImageData(
      coded.data(), coded.size(), PixelBuffer.get(), Width(), Height(), IsInterlaced(), fill,
      [&](Byte severity, const std::string& message) {
        warned = true;
        warning(severity, message);
      },
      true);
  // Data that decoded cleanly gives these pixels when it is written again;
  // a file may end in it without its terminator, which the copy must have.
  if (!warned && PixelBuffer != nullptr && Terminated(coded)) KeepReadData(coded, IsInterlaced());
}

bool TGIFSubImage::ReadFrame(TStream& stream, const std::function<void()>& readData) {
  Reset();
  const Integer next = ExtensionList->LoadForFrame(stream, this);
  if (next < 0 || next == bsTrailer || next == 0x00) return false;
  Byte bytes[10];
  ReadExact(stream, bytes, sizeof bytes);
  Descriptor.Separator = bytes[0];
  Descriptor.Left = GetWord(bytes + 1);
  Descriptor.Top = GetWord(bytes + 3);
  Descriptor.Width = GetWord(bytes + 5);
  Descriptor.Height = GetWord(bytes + 7);
  Descriptor.Packed = bytes[9];
  if (Descriptor.Width == 0 || Descriptor.Height == 0) {
    Descriptor.Height = static_cast<Word>(Image()->GetHeight());
    Descriptor.Width = static_cast<Word>(Image()->GetWidth());
    ReportWarning(gsWarning, gifmsg::ExceedsScreen);
  }
  try {
    if (Descriptor.Packed & idLocalColorTable)
      LocalTable->ReadTable(stream, 1 << ((Descriptor.Packed & idColorTableSize) + 1));
    readData();
  } catch (...) {
    Unplace();
    throw;
  }
  return true;
}

void TGIFSubImage::Unplace() {
  // A frame that cannot be read goes without a place, so that its reset
  // on the way out does not grow the logical screen to what it claimed.
  Descriptor.Left = 0;
  Descriptor.Top = 0;
  Descriptor.Width = 0;
  Descriptor.Height = 0;
}

void TGIFSubImage::ReservePixels(const std::vector<Byte>& coded) {
  // Sizes from the file are checked before anything is allocated; what the
  // data cannot fill is counted as well.
  CheckImageSize(Width(), Height());
  const Int64 pixels = Int64(Width()) * Height();
  Image()->ReserveLoadedPixels(pixels, std::max<Int64>(pixels - MostDecodedPixels(coded), 0));
}

void TGIFSubImage::DecodeData(TStream& stream) {
  // The data is taken whole first: how much of the frame it can fill
  // decides whether the frame may take its memory. It is read into a
  // buffer that serves the thread's next frame too, so that it does not
  // grow again for every frame; the buffer is taken from the thread for the
  // time of the reading, as a warning's handler may read another image.
  static thread_local std::vector<Byte> spare;
  std::vector<Byte> coded = std::move(spare);
  coded.clear();
  struct GiveBack {
    std::vector<Byte>& coded;
    ~GiveBack() {
      // One grown for a large frame is not kept.
      if (coded.capacity() <= (size_t(4) << 20)) spare = std::move(coded);
    }
  } giveBack{coded};
  CopyImageData(stream, coded);
  ReservePixels(coded);
  DecodeUndecoded(coded, [this](Byte severity, const std::string& message) { ReportWarning(severity, message); });
}

Integer TGIFSubImage::ImageDepth() {
  // Only a frame without local colours codes at the image's depth.
  return LocalTable->UsedEntries() > 0 ? 0 : Image()->BitsPerPixel();
}

void TGIFSubImage::EncodeData(TStream& stream) { EncodeData(stream, ImageDepth()); }

void TGIFSubImage::EncodeData(TStream& stream, Integer imageBits) {
  Integer codeSize, colorCount;
  if (LocalTable->UsedEntries() > 0) {
    codeSize = LocalTable->GetBitDepth();
    colorCount = LocalTable->UsedEntries();
  } else {
    codeSize = imageBits;
    colorCount = 1 << codeSize;
  }
  // Optimisers give a full table one more index, most often the transparent
  // one; any LZW decoder reads such indices when the code size covers them,
  // so the code size grows to the largest index and the table stays as it
  // is. A frame with no colour table at all still refuses them.
  if (ActiveColorTable().UsedEntries() > 0 && PixelBuffer) {
    const Integer largest = LargestIndex(ReadPixels(), PixelBufferSize);
    if (largest >= colorCount) {
      codeSize = std::max(codeSize, BitsForColors(largest + 1));
      colorCount = 1 << codeSize;
    }
  }
  // Each thread keeps one LZW coder, whose tables are made once rather than
  // once a frame.
  static thread_local TLZWEncoder lzw;
  TRLEEncoder rle;
  TGIFEncoder& encoder = Image()->CodeKind == ckRunLength ? static_cast<TGIFEncoder&>(rle) : lzw;
  encoder.EncodeImage(stream, static_cast<Byte>(codeSize), Width(), Height(), IsInterlaced(),
                      ReadPixels(), colorCount);
}

void TGIFSubImage::Assign(TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    Reset();
    return;
  }
  auto* frame = dynamic_cast<TGIFSubImage*>(source);
  if (frame == nullptr) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(source))
      ImportBitmap(*bitmap);
    else if (auto* graphic = dynamic_cast<TGraphic*>(source))
      ImportGraphic(*graphic);
    else if (auto* picture = dynamic_cast<TPicture*>(source))
      Assign(picture->Graphic());
    else
      TGIFItem::Assign(source);
    return;
  }
  Reset();
  CopyParts(*frame);
}

void TGIFSubImage::CopyParts(TGIFSubImage& source) {
  if (source.IsEmptyFrame()) return;
  Descriptor = source.Descriptor;
  TransparencyOn = source.TransparencyOn;
  // The copy shares the pixels until one of the two frames writes.
  if (source.PixelBuffer != nullptr && source.PixelBufferSize == source.Width() * source.Height()) {
    PixelBuffer = source.PixelBuffer;
    ReadData = source.ReadData;
    PixelBufferSize = source.PixelBufferSize;
  } else {
    AllocatePixels();
  }
  // This frame's table is still as made, with no palette to drop: a table
  // in that state needs no copy.
  if (!source.LocalTable->Blank()) LocalTable->CopyColors(*source.LocalTable);
  ExtensionList->CopyFrom(*source.ExtensionList, this);
  if (source.CachedBitmap != nullptr) {
    FreshBitmap();
    CachedBitmap->Assign(source.RenderedBitmap());
  }
}

void TGIFSubImage::DropBitmap() { CachedBitmap.reset(); }

void TGIFSubImage::DropMask() {
  if (MaskBitmap != nullptr) DeleteObject(MaskBitmap);
  MaskBitmap = nullptr;
  MaskStale = true;
}

HPALETTE TGIFSubImage::CurrentPalette() {
  if (CachedBitmap != nullptr && CachedBitmap->Palette() != nullptr) return CachedBitmap->Palette();
  if (OwnPalette != nullptr) return OwnPalette;
  if (Image()->WantsDither()) {
    OwnPalette = MakeWebSafePalette();
    return OwnPalette;
  }
  if (LocalTable->UsedEntries() > 0) {
    OwnPalette = LocalTable->BuildPalette();
    return OwnPalette;
  }
  return Image()->GetPalette();
}

void TGIFSubImage::ReplacePalette(HPALETTE palette) {
  if (palette == OwnPalette) return;
  if (OwnPalette != nullptr) DeleteObject(OwnPalette);
  bool stale = CachedBitmap != nullptr && CachedBitmap->Palette() != palette;
  OwnPalette = palette;
  if (stale) {
    DropBitmap();
    Image()->PaletteModified = true;
    Image()->Changed(this);
  }
}
