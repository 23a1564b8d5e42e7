#include "gif/GIFHeader.h"

#include <cctype>
#include <cstring>

#include "gif/GIFErrors.h"
#include "gif/GIFImage.h"
#include "gif/GIFStreams.h"

namespace {

// The first three bytes, up to a byte 0 among them, are "GIF" in any case.
bool IsSignature(const Byte* bytes) {
  std::string text;
  for (int i = 0; i < 3 && bytes[i] != 0; ++i)
    text += char(std::toupper(static_cast<unsigned char>(bytes[i])));
  return text == "GIF";
}

}  // namespace

TGIFHeader::TGIFHeader(TGIFImage* image)
    : TGIFItem(image), GlobalTable(std::make_unique<TGIFGlobalColorMap>(this)) {
  Reset();
}

TGIFHeader::~TGIFHeader() {
  // The table tells the image while the header is still whole.
  GlobalTable.reset();
}

void TGIFHeader::Reset() {
  GlobalTable->Reset();
  ScreenInfo.fill(0);
}

void TGIFHeader::Assign(TPersistent* source) {
  if (source == this) return;
  if (auto* header = dynamic_cast<TGIFHeader*>(source)) {
    GlobalTable->Assign(header->GlobalTable.get());
    ScreenInfo = header->ScreenInfo;
  } else if (auto* table = dynamic_cast<TGIFColorMap*>(source)) {
    Reset();
    GlobalTable->Assign(table);
  } else {
    TGIFItem::Assign(source);
  }
}

void TGIFHeader::PackFlags() {
  // Without an image the header's own table is all there is.
  TGIFImage* image = Image();
  const Integer resolution = image ? image->ColorResolution() : GetResolutionBits();
  const Integer bitsPerPixel = image ? image->BitsPerPixel() : GetBitDepth();
  const bool hasTable = GlobalTable->UsedEntries() > 0;

  Byte packed = 0;
  if (hasTable) {
    packed |= lsGlobalColorTable;
    if (GlobalTable->SortedByUse()) packed |= lsSorted;
  }
  packed |= Byte((resolution * 16) & lsColorResolution);
  // The size code describes the table that is written; without one, the
  // deepest local table.
  packed |= Byte((hasTable ? GetBitDepth() - 1 : bitsPerPixel - 1) & lsColorTableSize);
  ScreenInfo[4] = packed;
}

void TGIFHeader::SaveToStream(TStream& stream) {
  TGIFImage* image = Image();
  const TGIFFormatVersion version = image ? image->RequiredVersion() : fvUnknown;
  if (version == fvUnknown) RaiseGIFError(gifmsg::UnsupportedVersion);
  PackFlags();
  Byte bytes[13];
  std::memcpy(bytes, version == fv87a ? "GIF87a" : "GIF89a", 6);
  std::memcpy(bytes + 6, ScreenInfo.data(), 7);
  stream.WriteBuffer(bytes, 13);
  if (ScreenInfo[4] & lsGlobalColorTable) GlobalTable->WriteTable(stream);
}

void TGIFHeader::LoadFromStream(TStream& stream) {
  const Int64 start = stream.Position();
  Byte signature[6];
  ReadExact(stream, signature, 6);
  if (!IsSignature(signature)) {
    // Some files carry four bytes before the signature.
    stream.SetPosition(start + 4);
    ReadExact(stream, signature, 6);
    if (!IsSignature(signature)) RaiseGIFError(gifmsg::BadSignature);
  }
  ReadExact(stream, ScreenInfo.data(), 7);
  // The image is drawn at the screen's size: a screen beyond what a frame
  // may hold is refused before anything of that size is made.
  CheckImageSize(ScreenWidth(), ScreenHeight());
  if (ScreenInfo[4] & lsGlobalColorTable)
    GlobalTable->ReadTable(stream, 2 << (ScreenInfo[4] & lsColorTableSize));
  else
    GlobalTable->Reset();
}

TGIFFormatVersion TGIFHeader::RequiredVersion() {
  return GlobalTable->SortedByUse() || AspectRatio() != 0 ? fv89a : fv87a;
}

TColor TGIFHeader::GetBackgroundColor() { return GlobalTable->GetEntry(BackgroundIndex()); }

Integer TGIFHeader::GetBitDepth() const { return GlobalTable->GetBitDepth(); }

Integer TGIFHeader::GetResolutionBits() const { return GetBitDepth() - 1; }

Word TGIFHeader::ScreenWidth() const { return Word(ScreenInfo[0] | ScreenInfo[1] << 8); }
Word TGIFHeader::ScreenHeight() const { return Word(ScreenInfo[2] | ScreenInfo[3] << 8); }

void TGIFHeader::SetScreenWidth(Word value) {
  ScreenInfo[0] = Byte(value);
  ScreenInfo[1] = Byte(value >> 8);
}

void TGIFHeader::SetScreenHeight(Word value) {
  ScreenInfo[2] = Byte(value);
  ScreenInfo[3] = Byte(value >> 8);
}
