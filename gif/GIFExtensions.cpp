#include "gif/GIFExtensions.h"

#include <algorithm>
#include <cstring>

#include "gif/GIFColorMap.h"
#include "gif/GIFErrors.h"
#include "gif/GIFImage.h"
#include "gif/GIFStreams.h"
#include "gif/GIFSubImage.h"

namespace {

// One byte, or false at the end of the stream.
bool ReadByte(TStream& stream, Byte& value) { return stream.Read(&value, 1) == 1; }

// The byte at the stream's position, left unread; false at the end.
bool PeekByte(TStream& stream, Byte& value) {
  Int64 count = 0;
  if (const Byte* at = stream.Contiguous(count)) {
    value = *at;
    return true;
  }
  if (!ReadByte(stream, value)) return false;
  stream.Seek(-1, soCurrent);
  return true;
}

void PutWord(Byte* at, Word value) {
  at[0] = Byte(value);
  at[1] = Byte(value >> 8);
}
Word GetWord(const Byte* at) { return Word(at[0] | at[1] << 8); }

template <class T>
std::unique_ptr<TGIFExtension> Make(TGIFSubImage* frame) {
  return std::make_unique<T>(frame);
}

// Most classes read their block themselves, whatever follows the label.
const TGIFExtensionClass* ResolveToSelf(const TGIFExtensionClass& self, TStream&) { return &self; }

// An application block is read by the class that its identifier names. The
// stream stands on the block size byte.
const TGIFExtensionClass* ResolveApplication(const TGIFExtensionClass& self, TStream& stream) {
  const Int64 start = stream.Position();
  Byte size;
  if (!ReadByte(stream, size)) return nullptr;
  if (size == 10) {
    Byte identifier[10];
    return stream.Read(identifier, 10) == 10 ? &TGIFUnknownAppExtension::StaticClass() : nullptr;
  }
  if (size == 11) {
    TGIFAppIdentifier identifier;
    if (stream.Read(identifier.data(), 11) == 11) {
      const TGIFExtensionClass* known = AppExtensionRegistry().ClassForIdentifier(identifier);
      return known ? known : &TGIFUnknownAppExtension::StaticClass();
    }
  }
  stream.SetPosition(start);
  // The application base cannot read a payload: any block that comes to it
  // keeps its data as raw sub-blocks.
  return self.Create ? &self : &TGIFUnknownAppExtension::StaticClass();
}

}  // namespace

// ---------------------------------------------------------------------------
// Classes and registries
// ---------------------------------------------------------------------------

std::unique_ptr<TGIFExtension> TGIFExtensionClass::CreateForFrame(TGIFSubImage* frame) const {
  if (!Create) RaiseGIFError(gifmsg::UnknownExtension);
  return Create(frame);
}

const TGIFExtensionClass& TGIFGraphicControlExtension::StaticClass() {
  static const TGIFExtensionClass cls{Make<TGIFGraphicControlExtension>, ResolveToSelf};
  return cls;
}
const TGIFExtensionClass& TGIFTextExtension::StaticClass() {
  static const TGIFExtensionClass cls{Make<TGIFTextExtension>,
                                      ResolveToSelf};
  return cls;
}
const TGIFExtensionClass& TGIFCommentExtension::StaticClass() {
  static const TGIFExtensionClass cls{Make<TGIFCommentExtension>,
                                      ResolveToSelf};
  return cls;
}
const TGIFExtensionClass& TGIFApplicationExtension::StaticClass() {
  static const TGIFExtensionClass cls{nullptr, ResolveApplication};
  return cls;
}
const TGIFExtensionClass& TGIFUnknownAppExtension::StaticClass() {
  static const TGIFExtensionClass cls{Make<TGIFUnknownAppExtension>,
                                      ResolveApplication};
  return cls;
}
const TGIFExtensionClass& TGIFAppExtNSLoop::StaticClass() {
  static const TGIFExtensionClass cls{Make<TGIFAppExtNSLoop>,
                                      ResolveApplication};
  return cls;
}

void TExtensionList::AddEntry(Byte label, const TGIFExtensionClass& extensionClass) {
  entries_.Add({&extensionClass, label});
}

const TGIFExtensionClass* TExtensionList::ClassForLabel(Byte label) const {
  const TGIFExtensionClass* found = nullptr;
  for (const Entry& entry : entries_)
    if (entry.Label == label) found = entry.Class;
  return found;
}

void TAppExtensionList::AddEntry(const TGIFAppIdentifier& identifier,
                                 const TGIFExtensionClass& extensionClass) {
  entries_.Add({&extensionClass, identifier});
}

const TGIFExtensionClass* TAppExtensionList::ClassForIdentifier(
    const TGIFAppIdentifier& identifier) const {
  const TGIFExtensionClass* found = nullptr;
  for (const Entry& entry : entries_)
    if (entry.Identifier == identifier) found = entry.Class;
  return found;
}

TExtensionList& ExtensionRegistry() {
  static TExtensionList registry = [] {
    TExtensionList list;
    list.AddEntry(elPlainText, TGIFTextExtension::StaticClass());
    list.AddEntry(elGraphicControl, TGIFGraphicControlExtension::StaticClass());
    list.AddEntry(elComment, TGIFCommentExtension::StaticClass());
    list.AddEntry(elApplication, TGIFApplicationExtension::StaticClass());
    return list;
  }();
  return registry;
}

TAppExtensionList& AppExtensionRegistry() {
  static TAppExtensionList registry = [] {
    TAppExtensionList list;
    list.AddEntry(NetscapeLoopIdentifier, TGIFAppExtNSLoop::StaticClass());
    list.AddEntry(AnimExtsLoopIdentifier, TGIFAppExtNSLoop::StaticClass());
    return list;
  }();
  return registry;
}

const TGIFExtensionClass* FindExtensionClass(TStream& stream) {
  const Int64 start = stream.Position();
  Byte label;
  if (!ReadByte(stream, label)) return nullptr;
  const TGIFExtensionClass* cls = ExtensionRegistry().ClassForLabel(label);
  // Each step reads on from where the previous one left the stream, and
  // every step that does not end the search reads at least one byte, so
  // the search ends with the stream's data.
  while (cls) {
    const TGIFExtensionClass* next = cls->ResolveClass(stream);
    if (next == cls) break;
    cls = next;
  }
  stream.SetPosition(start);
  return cls;
}

namespace {

// The class for the extension block at the stream's position, which is
// left there. A block in memory whose label names a class that reads its
// block itself needs no reading to tell.
const TGIFExtensionClass* ClassOfBlock(TStream& stream) {
  Int64 count = 0;
  if (const Byte* at = stream.Contiguous(count); at != nullptr && count >= 2) {
    const TGIFExtensionClass* cls = ExtensionRegistry().ClassForLabel(at[1]);
    if (cls == nullptr || cls->Resolve == ResolveToSelf) return cls;
  }
  stream.Seek(1, soCurrent);
  const TGIFExtensionClass* cls = FindExtensionClass(stream);
  stream.Seek(-1, soCurrent);
  return cls;
}

}  // namespace

// ---------------------------------------------------------------------------
// TGIFExtension
// ---------------------------------------------------------------------------

TGIFExtension::TGIFExtension(TGIFSubImage* frame)
    : TGIFItem(frame ? frame->Image() : nullptr), frame_(frame) {}

TGIFFormatVersion TGIFExtension::RequiredVersion() { return fv89a; }

void TGIFExtension::SaveToStream(TStream& stream) {
  const Byte header[2] = {bsExtensionIntroducer, ExtensionLabel()};
  stream.WriteBuffer(header, 2);
}

void TGIFExtension::LoadFromStream(TStream& stream) { ReadBlockHeader(stream); }

std::unique_ptr<TGIFExtension> TGIFExtension::CopyForFrame(TGIFSubImage*) const { return nullptr; }

void TGIFExtension::ReadBlockHeader(TStream& stream) {
  Byte header[2];
  CheckBlockHeader(header, stream.Read(header, 2));
}

void TGIFExtension::CheckBlockHeader(const Byte* header, Integer count) {
  if (count < 2) RaiseGIFError(gifmsg::PrematureEOF);
  if (header[0] != bsExtensionIntroducer) RaiseGIFError(gifmsg::BadExtensionIntroducer);
  if (header[1] != ExtensionLabel()) RaiseGIFError(gifmsg::ExtensionLabelMismatch);
}

// ---------------------------------------------------------------------------
// TGIFExtensionList and TGIFTrailer
// ---------------------------------------------------------------------------

TGIFExtension* TGIFExtensionList::GetExtension(Integer index) const {
  return static_cast<TGIFExtension*>(GetItem(index));
}

void TGIFExtensionList::LoadFromStream(TStream& stream, TPersistent* owner) {
  auto* frame = dynamic_cast<TGIFSubImage*>(owner);
  if (!frame) throw EInvalidCast("Invalid class typecast");
  LoadForFrame(stream, frame);
}

Integer TGIFExtensionList::LoadForFrame(TStream& stream, TGIFSubImage* frame) {
  Byte b;
  if (!PeekByte(stream, b)) return -1;
  while (b != bsImageSeparator && b != bsTrailer) {
    if (b != bsExtensionIntroducer) {
      ReportWarning(gsWarning, gifmsg::BadExtensionIntroducer);
      break;
    }
    const TGIFExtensionClass* cls = ClassOfBlock(stream);
    if (!cls) RaiseGIFError(gifmsg::UnknownExtension);
    std::unique_ptr<TGIFExtension> extension = cls->CreateForFrame(frame);
    extension->LoadFromStream(stream);
    Add(std::move(extension));
    if (!PeekByte(stream, b)) return -1;
  }
  return b;
}

void TGIFExtensionList::CopyFrom(const TGIFExtensionList& source, TGIFSubImage* frame) {
  Reserve(Count() + source.Count());
  Integer i = 0;
  for (; i < source.Count(); ++i) {
    std::unique_ptr<TGIFExtension> copy = source.GetExtension(i)->CopyForFrame(frame);
    if (!copy) break;
    Add(std::move(copy));
  }
  if (i == source.Count()) return;
  // Each extension copied so far reads back as itself from its own bytes
  // alone, so the rest reads back as it would after them.
  TMemoryStream rest;
  for (; i < source.Count(); ++i) source.GetItem(i)->SaveToStream(rest);
  rest.SetPosition(0);
  LoadForFrame(rest, frame);
}

void TGIFTrailer::SaveToStream(TStream& stream) {
  const Byte trailer = bsTrailer;
  stream.WriteBuffer(&trailer, 1);
}

void TGIFTrailer::LoadFromStream(TStream& stream) {
  Byte b;
  if (ReadByte(stream, b) && b != bsTrailer) ReportWarning(gsWarning, gifmsg::BadTrailer);
}

// ---------------------------------------------------------------------------
// TGIFGraphicControlExtension
// ---------------------------------------------------------------------------

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame)
    : TGIFExtension(frame) {
  if (frame && !frame->ControlExtension) frame->ControlExtension = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // Only the frame's link or a transparent extension changes the frame.
  TGIFSubImage* frame = OwnerFrame();
  if (frame != nullptr && (frame->ControlExtension == this || QueryTransparentFlag()))
    frame->ControlExtensionFreed(this);
}

void TGIFGraphicControlExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  // The block always goes out in its one valid form, size 4 and terminator
  // 0, whatever a damaged file held there: other readers trust those bytes.
  Byte body[6] = {4, PackedFields, 0, 0, TransparentIndexByte, 0};
  PutWord(body + 2, DelayTime);
  stream.WriteBuffer(body, 6);
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& stream) {
  // The header and the body in one read; bytes of the body that are not
  // there keep their earlier values.
  Byte block[8] = {0, 0, BlockSize, PackedFields, 0, 0, TransparentIndexByte, BlockTerminator};
  PutWord(block + 4, DelayTime);
  const Integer read = stream.Read(block, 8);
  try {
    CheckBlockHeader(block, read);
  } catch (...) {
    // Refused, as a header read alone is: the stream stands behind it.
    stream.Seek(-(read - std::min<Integer>(read, 2)), soCurrent);
    throw;
  }
  const Byte* const body = block + 2;
  const Integer got = read - 2;
  BlockSize = body[0];
  PackedFields = body[1];
  DelayTime = GetWord(body + 2);
  TransparentIndexByte = body[4];
  BlockTerminator = body[5];
  if (got < 6) {
    ReportWarning(gsWarning, gifmsg::PrematureEOF);
    return;
  }
  if (QueryTransparentFlag() && OwnerFrame()) OwnerFrame()->TransparencyOn = true;
}

std::unique_ptr<TGIFExtension> TGIFGraphicControlExtension::CopyForFrame(TGIFSubImage* frame) const {
  // Size and terminator as written: the constructor's 4 and 0.
  auto copy = std::make_unique<TGIFGraphicControlExtension>(frame);
  copy->PackedFields = PackedFields;
  copy->DelayTime = DelayTime;
  copy->TransparentIndexByte = TransparentIndexByte;
  if (QueryTransparentFlag() && frame) frame->TransparencyOn = true;
  return copy;
}

void TGIFGraphicControlExtension::StoreTransparentFlag(bool flag) {
  if (OwnerFrame()) OwnerFrame()->TransparencyOn = flag;
  PackedFields = flag ? PackedFields | gcTransparent : PackedFields & ~gcTransparent;
}

void TGIFGraphicControlExtension::StoreTransparentIndex(Integer index) {
  const Integer colors = OwnerFrame() ? OwnerFrame()->ActiveColorTable().UsedEntries() : 0;
  if (colors > 0 && index >= colors) {
    ReportWarning(gsWarning, gifmsg::InvalidColor);
    index = 0;
  }
  TransparentIndexByte = Byte(index);
}

void TGIFGraphicControlExtension::StoreUserInput(bool flag) {
  PackedFields = flag ? PackedFields | gcUserInput : PackedFields & ~gcUserInput;
}

void TGIFGraphicControlExtension::StoreDisposal(Integer method) {
  PackedFields = Byte((PackedFields & ~gcDisposalMask) | ((method & 7) << gcDisposalShift));
}

// ---------------------------------------------------------------------------
// Plain text and comment
// ---------------------------------------------------------------------------

namespace {

// Lines that read back as they are written: each one sub-block without a
// byte 0 (longer lines come back in pieces, empty ones not at all, and a
// byte 0 ends its line).
bool LinesReadBack(const TStrings& lines) {
  for (const std::string& line : lines)
    if (line.empty() || line.size() > 255 || line.find('\0') != std::string::npos) return false;
  return true;
}

}  // namespace

std::unique_ptr<TGIFExtension> TGIFTextExtension::CopyForFrame(TGIFSubImage* frame) const {
  if (!LinesReadBack(TextLines)) return nullptr;
  auto copy = std::make_unique<TGIFTextExtension>(frame);
  copy->TextLines.AddStrings(TextLines);
  copy->TextBlockSize = TextBlockSize;
  copy->TextGridLeft = TextGridLeft;
  copy->TextGridTop = TextGridTop;
  copy->TextGridWidth = TextGridWidth;
  copy->TextGridHeight = TextGridHeight;
  copy->TextCellWidth = TextCellWidth;
  copy->TextCellHeight = TextCellHeight;
  copy->TextForeground = TextForeground;
  copy->TextBackground = TextBackground;
  return copy;
}

std::unique_ptr<TGIFExtension> TGIFCommentExtension::CopyForFrame(TGIFSubImage* frame) const {
  if (!LinesReadBack(CommentLines)) return nullptr;
  auto copy = std::make_unique<TGIFCommentExtension>(frame);
  copy->CommentLines.AddStrings(CommentLines);
  return copy;
}

void TGIFTextExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  Byte body[13] = {TextBlockSize};
  PutWord(body + 1, TextGridLeft);
  PutWord(body + 3, TextGridTop);
  PutWord(body + 5, TextGridWidth);
  PutWord(body + 7, TextGridHeight);
  body[9] = TextCellWidth;
  body[10] = TextCellHeight;
  body[11] = TextForeground;
  body[12] = TextBackground;
  stream.WriteBuffer(body, 13);
  WriteSubBlockStrings(stream, TextLines);
}

void TGIFTextExtension::LoadFromStream(TStream& stream) {
  ReadBlockHeader(stream);
  Byte body[13];
  ReadExact(stream, body, 13);
  TextBlockSize = body[0];
  TextGridLeft = GetWord(body + 1);
  TextGridTop = GetWord(body + 3);
  TextGridWidth = GetWord(body + 5);
  TextGridHeight = GetWord(body + 7);
  TextCellWidth = body[9];
  TextCellHeight = body[10];
  TextForeground = body[11];
  TextBackground = body[12];
  ReadSubBlockStrings(stream, TextLines);
}

void TGIFCommentExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  WriteSubBlockStrings(stream, CommentLines);
}

void TGIFCommentExtension::LoadFromStream(TStream& stream) {
  ReadBlockHeader(stream);
  ReadSubBlockStrings(stream, CommentLines);
}

// ---------------------------------------------------------------------------
// Application extensions
// ---------------------------------------------------------------------------

namespace {

std::string TextUpToZero(const Byte* bytes, size_t count) {
  size_t n = 0;
  while (n < count && bytes[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

}  // namespace

void TGIFApplicationExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  Byte body[12] = {11};
  std::memcpy(body + 1, AppIdentifier.data(), 8);
  std::memcpy(body + 9, AppAuthCode.data(), 3);
  stream.WriteBuffer(body, 12);
  WritePayload(stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream& stream) {
  ReadBlockHeader(stream);
  Byte size;
  ReadExact(stream, &size, 1);
  if (size == 10) {
    AppIdentifier.fill(0);
    AppAuthCode.fill(0);
  } else if (size < 11) {
    RaiseGIFError(gifmsg::BadAppExtensionSize);
  }
  Byte identifier[11];
  ReadExact(stream, identifier, 11);
  // A ten-byte identifier whose borrowed payload byte would complete one
  // that names a known application keeps a zero there instead: written back
  // with eleven bytes, the block must read back as the same kind.
  if (size == 10) {
    TGIFAppIdentifier full;
    std::memcpy(full.data(), identifier, 11);
    if (AppExtensionRegistry().ClassForIdentifier(full)) identifier[10] = 0;
  }
  std::memcpy(AppIdentifier.data(), identifier, 8);
  std::memcpy(AppAuthCode.data(), identifier + 8, 3);
  // A block of 10 bytes gives its first payload byte back; a longer one has
  // its rest skipped.
  stream.Seek(Int64(size) - 11, soCurrent);
  ReadPayload(stream);
}

std::string TGIFApplicationExtension::IdentifierText() const {
  return TextUpToZero(AppIdentifier.data(), AppIdentifier.size());
}

std::string TGIFApplicationExtension::AuthCodeText() const {
  return TextUpToZero(AppAuthCode.data(), AppAuthCode.size());
}

TGIFAppIdentifier TGIFApplicationExtension::Identifier() const {
  TGIFAppIdentifier identifier;
  std::memcpy(identifier.data(), AppIdentifier.data(), 8);
  std::memcpy(identifier.data() + 8, AppAuthCode.data(), 3);
  return identifier;
}

void TGIFBlock::ReadBlock(TStream& stream) { ReadExact(stream, bytes_.data(), ByteCount()); }

void TGIFBlock::WriteBlock(TStream& stream) const {
  const Byte count = ByteCount();
  stream.WriteBuffer(&count, 1);
  stream.WriteBuffer(bytes_.data(), count);
}

void TGIFUnknownAppExtension::WritePayload(TStream& stream) {
  for (const auto& block : RawBlocks) block->WriteBlock(stream);
  const Byte terminator = 0;
  stream.WriteBuffer(&terminator, 1);
}

void TGIFUnknownAppExtension::ReadPayload(TStream& stream) {
  RawBlocks.Clear();
  Byte size;
  while (ReadByte(stream, size) && size != 0) {
    auto block = std::make_unique<TGIFBlock>(size);
    block->ReadBlock(stream);
    RawBlocks.Add(std::move(block));
  }
}

std::unique_ptr<TGIFExtension> TGIFUnknownAppExtension::CopyForFrame(TGIFSubImage* frame) const {
  // Read back, a block of no bytes ends the data early, and an identifier
  // that the library knows, or a first block of eleven bytes, can give the
  // block to another class.
  if (AppExtensionRegistry().ClassForIdentifier(Identifier())) return nullptr;
  if (!RawBlocks.Empty() && RawBlocks[0]->ByteCount() == 11) return nullptr;
  for (const auto& block : RawBlocks)
    if (block->ByteCount() == 0) return nullptr;
  auto copy = std::make_unique<TGIFUnknownAppExtension>(frame);
  copy->AppIdentifier = AppIdentifier;
  copy->AppAuthCode = AppAuthCode;
  for (const auto& block : RawBlocks) copy->RawBlocks.Add(std::make_unique<TGIFBlock>(*block));
  return copy;
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {
  std::memcpy(AppIdentifier.data(), NetscapeLoopIdentifier.data(), 8);
  std::memcpy(AppAuthCode.data(), NetscapeLoopIdentifier.data() + 8, 3);
}

void TGIFAppExtNSLoop::WritePayload(TStream& stream) {
  Byte payload[12] = {3, 1};
  Integer n = 4;
  PutWord(payload + 2, LoopCount);
  if (BufferBytes != 0) {
    payload[n++] = 5;
    payload[n++] = 2;
    for (int i = 0; i < 4; ++i) payload[n++] = Byte(BufferBytes >> (8 * i));
  }
  payload[n++] = 0;
  stream.WriteBuffer(payload, n);
}

std::unique_ptr<TGIFExtension> TGIFAppExtNSLoop::CopyForFrame(TGIFSubImage* frame) const {
  // Any other identifier reads back as another class.
  if (AppExtensionRegistry().ClassForIdentifier(Identifier()) != &StaticClass()) return nullptr;
  auto copy = std::make_unique<TGIFAppExtNSLoop>(frame);
  copy->AppIdentifier = AppIdentifier;
  copy->AppAuthCode = AppAuthCode;
  copy->LoopCount = LoopCount;
  copy->BufferBytes = BufferBytes;
  return copy;
}

void TGIFAppExtNSLoop::ReadPayload(TStream& stream) {
  Byte size;
  while (ReadByte(stream, size) && size != 0) {
    Byte id;
    if (!ReadByte(stream, id)) return;
    Integer left = size - 1;
    switch (id & 7) {
      case 1: {
        if (left < 2) RaiseGIFError(gifmsg::InvalidData);
        Byte value[2];
        ReadExact(stream, value, 2);
        LoopCount = GetWord(value);
        left -= 2;
        break;
      }
      case 2: {
        if (left < 4) RaiseGIFError(gifmsg::InvalidData);
        Byte value[4];
        ReadExact(stream, value, 4);
        BufferBytes = Cardinal(value[0]) | Cardinal(value[1]) << 8 | Cardinal(value[2]) << 16 |
                      Cardinal(value[3]) << 24;
        left -= 4;
        break;
      }
      default:
        break;
    }
    if (left > 0) stream.Seek(left, soCurrent);
  }
}
