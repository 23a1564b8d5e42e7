// GIF extension blocks ("!", a label, a body) and the trailer: the base of
// every extension, the list of a frame's extensions and the registries that
// find the class for a block, and the graphic control, plain text, comment
// and application extensions (looping and any other application).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "gif/GIFItems.h"
#include "platform/classes/Classes.h"

class TGIFSubImage;
class TGIFExtension;

// Bytes that start and end the blocks of a GIF stream.
enum : Byte {
  bsExtensionIntroducer = 0x21,  // "!"
  bsImageSeparator = 0x2C,       // ","
  bsTrailer = 0x3B,              // ";"
};

// Extension labels.
enum : Byte {
  elPlainText = 0x01,
  elGraphicControl = 0xF9,
  elComment = 0xFE,
  elApplication = 0xFF,
};

// An extension class as a value: the registries map labels and application
// identifiers to these, and reading a block resolves and creates through
// them.
struct TGIFExtensionClass {
  using Factory = std::unique_ptr<TGIFExtension> (*)(TGIFSubImage* frame);
  using Resolver = const TGIFExtensionClass* (*)(const TGIFExtensionClass& self, TStream& stream);

  // None for a class that cannot read a block itself.
  Factory Create;
  Resolver Resolve;

  // The class that is to read the block at the stream's position (this one
  // when it needs to look no further); none when the block cannot be read
  // far enough to tell.
  const TGIFExtensionClass* ResolveClass(TStream& stream) const { return Resolve(*this, stream); }
  // A new extension of this class for the frame (not yet in its list).
  std::unique_ptr<TGIFExtension> CreateForFrame(TGIFSubImage* frame) const;
};

// The base of all extension blocks. The extension belongs to a frame whose
// extension list owns it; its creator adds it there.
class TGIFExtension : public TGIFItem {
public:
  explicit TGIFExtension(TGIFSubImage* frame);

  TGIFSubImage* OwnerFrame() const { return frame_; }

  // Every extension needs GIF 89a.
  TGIFFormatVersion RequiredVersion() override;
  virtual Byte ExtensionLabel() const = 0;
  // Writes "!" and the label; subclasses write the body after it.
  void SaveToStream(TStream& stream) override;
  // Reads and checks "!" and the label; subclasses read the body after it.
  void LoadFromStream(TStream& stream) override;
  // A copy for the frame (not yet in its list), made as reading back what
  // SaveToStream writes would make it; none where only reading those bytes
  // tells what they become.
  virtual std::unique_ptr<TGIFExtension> CopyForFrame(TGIFSubImage* frame) const;

protected:
  // "Premature end of data", "Invalid extension introducer" or "Internal
  // error: Extension Instance does not match Extension Label".
  void ReadBlockHeader(TStream& stream);
  // The same check of the `count` header bytes read at `header`.
  void CheckBlockHeader(const Byte* header, Integer count);

private:
  TGIFSubImage* frame_;
};

// The class that reads the block at the stream, which stands just after the
// "!"; none for a label that no registry knows. The stream is set back.
const TGIFExtensionClass* FindExtensionClass(TStream& stream);

// Registry of extension classes by label.
class TExtensionList {
public:
  struct Entry {
    const TGIFExtensionClass* Class;
    Byte Label;
  };
  void AddEntry(Byte label, const TGIFExtensionClass& extensionClass);
  // The class of the last entry with the label; none when there is none.
  const TGIFExtensionClass* ClassForLabel(Byte label) const;

private:
  TList<Entry> entries_;
};

// Application identifier (8 bytes) followed by the authentication code (3).
using TGIFAppIdentifier = std::array<Byte, 11>;

// Registry of application extension classes by identifier.
class TAppExtensionList {
public:
  struct Entry {
    const TGIFExtensionClass* Class;
    TGIFAppIdentifier Identifier;
  };
  void AddEntry(const TGIFAppIdentifier& identifier, const TGIFExtensionClass& extensionClass);
  // The class of the last entry with the identifier; none when there is none.
  const TGIFExtensionClass* ClassForIdentifier(const TGIFAppIdentifier& identifier) const;

private:
  TList<Entry> entries_;
};

// The library's registries, with their fixed content.
TExtensionList& ExtensionRegistry();
TAppExtensionList& AppExtensionRegistry();

// The extension blocks that stand before a frame, in stream order.
class TGIFExtensionList : public TGIFList {
public:
  explicit TGIFExtensionList(TGIFImage* image) : TGIFList(image) {}

  TGIFExtension* GetExtension(Integer index) const;
  // Reads extension blocks up to the first byte that starts none and leaves
  // that byte in the stream. The owner must be a TGIFSubImage (EInvalidCast).
  void LoadFromStream(TStream& stream, TPersistent* owner) override;
  // The same for the frame that reads them; answers the byte left in the
  // stream, or -1 at its end.
  Integer LoadForFrame(TStream& stream, TGIFSubImage* frame);
  // Appends copies of the source's extensions for the frame: what writing
  // them and reading them back gives, read back only from the first one
  // that cannot be copied directly.
  void CopyFrom(const TGIFExtensionList& source, TGIFSubImage* frame);
};

// The last block of a GIF stream, ";".
class TGIFTrailer : public TGIFItem {
public:
  using TGIFItem::TGIFItem;
  void SaveToStream(TStream& stream) override;
  // A byte other than ";" gives the warning "Invalid Image trailer".
  void LoadFromStream(TStream& stream) override;
};

// ---------------------------------------------------------------------------
// Graphic control extension: delay, disposal, user input and transparency.
// ---------------------------------------------------------------------------

// Bits of the graphic control extension's packed fields.
enum : Byte {
  gcTransparent = 0x01,
  gcUserInput = 0x02,
  gcDisposalMask = 0x1C,
  gcDisposalShift = 2,
};

// Disposal methods.
enum : Byte {
  dmNone = 0,
  dmNoDisposal = 1,
  dmBackground = 2,
  dmPrevious = 3,
};

class TGIFGraphicControlExtension : public TGIFExtension {
public:
  // The first one created for a frame becomes the frame's ControlExtension.
  explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
  // Gives back the frame's transparency mirror and link.
  ~TGIFGraphicControlExtension() override;

  Byte ExtensionLabel() const override { return elGraphicControl; }
  void SaveToStream(TStream& stream) override;
  // A short body gives the warning "Premature end of data".
  void LoadFromStream(TStream& stream) override;
  std::unique_ptr<TGIFExtension> CopyForFrame(TGIFSubImage* frame) const override;

  bool QueryTransparentFlag() const { return (PackedFields & gcTransparent) != 0; }
  // Also sets the frame's TransparencyOn.
  void StoreTransparentFlag(bool flag);
  Byte QueryTransparentIndex() const { return TransparentIndexByte; }
  // An index beyond the frame's colours gives the warning "Invalid color
  // index" and stores 0.
  void StoreTransparentIndex(Integer index);
  Word QueryDelay() const { return DelayTime; }
  void StoreDelay(Word hundredths) { DelayTime = hundredths; }
  bool QueryUserInput() const { return (PackedFields & gcUserInput) != 0; }
  void StoreUserInput(bool flag);
  Byte QueryDisposal() const { return (PackedFields & gcDisposalMask) >> gcDisposalShift; }
  void StoreDisposal(Integer method);

  static const TGIFExtensionClass& StaticClass();

  // The block's six bytes after the label, as in the file.
  Byte BlockSize = 4;
  Byte PackedFields = 0;
  Word DelayTime = 0;
  Byte TransparentIndexByte = 0;
  Byte BlockTerminator = 0;
};

// ---------------------------------------------------------------------------
// Plain text and comment extensions.
// ---------------------------------------------------------------------------

class TGIFTextExtension : public TGIFExtension {
public:
  using TGIFExtension::TGIFExtension;

  Byte ExtensionLabel() const override { return elPlainText; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  std::unique_ptr<TGIFExtension> CopyForFrame(TGIFSubImage* frame) const override;

  static const TGIFExtensionClass& StaticClass();

  // One line per data sub-block.
  TStrings TextLines;
  // The block's 13 bytes after the label, as in the file.
  Byte TextBlockSize = 12;
  Word TextGridLeft = 0;
  Word TextGridTop = 0;
  Word TextGridWidth = 0;
  Word TextGridHeight = 0;
  Byte TextCellWidth = 0;
  Byte TextCellHeight = 0;
  Byte TextForeground = 0;
  Byte TextBackground = 0;
};

class TGIFCommentExtension : public TGIFExtension {
public:
  using TGIFExtension::TGIFExtension;

  Byte ExtensionLabel() const override { return elComment; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  std::unique_ptr<TGIFExtension> CopyForFrame(TGIFSubImage* frame) const override;

  static const TGIFExtensionClass& StaticClass();

  // One line per data sub-block.
  TStrings CommentLines;
};

// ---------------------------------------------------------------------------
// Application extensions.
// ---------------------------------------------------------------------------

class TGIFApplicationExtension : public TGIFExtension {
public:
  // The identifier is all 0.
  using TGIFExtension::TGIFExtension;

  Byte ExtensionLabel() const override { return elApplication; }
  // Header, block size 11, the identifier, the payload.
  void SaveToStream(TStream& stream) override;
  // GIFException "Unsupported Application Extension block size" below 10.
  void LoadFromStream(TStream& stream) override;
  virtual void WritePayload(TStream& stream) = 0;
  virtual void ReadPayload(TStream& stream) = 0;

  // The identifier and the authentication code as text, up to a byte 0.
  std::string IdentifierText() const;
  std::string AuthCodeText() const;
  TGIFAppIdentifier Identifier() const;

  static const TGIFExtensionClass& StaticClass();

  std::array<Byte, 8> AppIdentifier{};
  std::array<Byte, 3> AppAuthCode{};
};

// One data sub-block kept as it was read.
class TGIFBlock {
public:
  // count bytes of 0.
  explicit TGIFBlock(Byte count) : bytes_(count, 0) {}
  Byte ByteCount() const { return static_cast<Byte>(bytes_.size()); }
  Byte* Bytes() { return bytes_.data(); }
  const Byte* Bytes() const { return bytes_.data(); }
  // Exactly ByteCount bytes, or GIFException "Premature end of data".
  void ReadBlock(TStream& stream);
  // The size byte, then the bytes.
  void WriteBlock(TStream& stream) const;

private:
  std::vector<Byte> bytes_;
};

// Any application extension that the library does not know: its data is
// kept as raw sub-blocks and written back unchanged.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
  using TGIFApplicationExtension::TGIFApplicationExtension;

  void WritePayload(TStream& stream) override;
  void ReadPayload(TStream& stream) override;
  std::unique_ptr<TGIFExtension> CopyForFrame(TGIFSubImage* frame) const override;

  static const TGIFExtensionClass& StaticClass();

  TList<std::unique_ptr<TGIFBlock>> RawBlocks;
};

// The looping extension ("NETSCAPE2.0", also read as "ANIMEXTS1.0"): the
// animation's loop count and an optional buffer size.
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
  // Identifier "NETSCAPE2.0".
  explicit TGIFAppExtNSLoop(TGIFSubImage* frame);

  void WritePayload(TStream& stream) override;
  // GIFException "Invalid GIF data" for a sub-block too short for its value.
  void ReadPayload(TStream& stream) override;
  std::unique_ptr<TGIFExtension> CopyForFrame(TGIFSubImage* frame) const override;

  static const TGIFExtensionClass& StaticClass();

  Word LoopCount = 0;
  // Written only when not 0.
  Cardinal BufferBytes = 0;
};

// The extension as a T, or nullptr. One of exactly class T is told by its
// type alone, without the search of a cast: the painter asks this of every
// frame it shows.
template <class T>
T* ExtensionAs(TGIFExtension* extension) {
  if (extension == nullptr) return nullptr;
  if (typeid(*extension) == typeid(T)) return static_cast<T*>(extension);
  return dynamic_cast<T*>(extension);
}

// The identifiers of the looping extension.
inline constexpr TGIFAppIdentifier NetscapeLoopIdentifier = {'N', 'E', 'T', 'S', 'C', 'A',
                                                             'P', 'E', '2', '.', '0'};
inline constexpr TGIFAppIdentifier AnimExtsLoopIdentifier = {'A', 'N', 'I', 'M', 'E', 'X',
                                                             'T', 'S', '1', '.', '0'};
