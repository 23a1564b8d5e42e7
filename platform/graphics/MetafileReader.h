// Reading Windows metafiles: placeable and plain WMF files and enhanced
// metafiles (EMF). The reader checks the file's framing (headers, every
// record's size against the file, the picture's extents) and answers the
// records as bounds-checked views; the player gives them their meaning.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/rtl/SysUtils.h"

enum class TMetafileKind { Wmf, Emf };

// A rectangle as a metafile header stores it.
struct TMetafileRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  Int64 Width() const { return Int64(Right) - Left; }
  Int64 Height() const { return Int64(Bottom) - Top; }
};

// The parameters of one record: reads are checked against the record, and a
// read past its end raises EInvalidGraphic naming the record.
class TMetafileParams {
public:
  TMetafileParams(const Byte* data, size_t size, Cardinal type, size_t index)
      : data_(data), size_(size), type_(type), index_(index) {}

  size_t Size() const { return size_; }
  Cardinal Type() const { return type_; }
  const Byte* Data() const { return data_; }
  bool Has(size_t offset, size_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  // Raises unless the bytes offset .. offset + count - 1 are in the record.
  void Need(size_t offset, size_t count) const;
  // The bytes offset .. offset + count - 1 as parameters of their own.
  TMetafileParams Slice(size_t offset, size_t count) const;

  Word U16(size_t offset) const;
  Integer I16(size_t offset) const;
  Cardinal U32(size_t offset) const;
  Integer I32(size_t offset) const;
  float F32(size_t offset) const;
  Byte U8(size_t offset) const;

  [[noreturn]] void Fail(const std::string& what) const;

private:
  const Byte* data_;
  size_t size_;
  Cardinal type_;
  size_t index_;
};

struct TMetafileRecord {
  Cardinal Type = 0;   // WMF: the record function; EMF: the record type
  size_t Offset = 0;   // of the parameters, from the file's start
  size_t Size = 0;     // of the parameters, in bytes
};

// A metafile's framing, as read from its headers.
struct TMetafileContent {
  TMetafileKind Kind = TMetafileKind::Wmf;
  std::vector<Byte> Bytes;
  std::vector<TMetafileRecord> Records;  // without the end record
  Cardinal ObjectCount = 0;              // size of the object table
  // WMF: the picture's box in metafile units and the units per inch. From
  // the placeable header, or for a plain file from its first window records
  // at 96 units per inch.
  bool Placeable = false;
  TMetafileRect Box;
  Integer Inch = 96;
  // EMF: the frame in 0.01 mm, the reference device in pixels and millimetres.
  TMetafileRect Frame;
  Integer DevicePixelsX = 0, DevicePixelsY = 0;
  Integer DeviceMillimetersX = 0, DeviceMillimetersY = 0;
  // The picture's size in 0.01 mm and in screen pixels (96 per inch).
  Integer MMWidth = 0, MMHeight = 0;
  Integer Width = 0, Height = 0;

  TMetafileParams Params(size_t index) const {
    const TMetafileRecord& r = Records[index];
    // Records are numbered as in the file (an EMF's header is record 0).
    return TMetafileParams(Bytes.data() + r.Offset, r.Size, r.Type,
                           Kind == TMetafileKind::Emf ? index + 1 : index);
  }
};

// Largest metafile read (bytes) and largest picture (pixels). A picture
// drawn from records is as large as its header says, whatever few bytes
// follow it, so its limit is a quarter of that of a bitmap.
inline constexpr Int64 kMetafileMaxBytes = Int64(1) << 30;
inline constexpr Int64 kMetafileMaxPixels = Int64(1) << 26;
inline constexpr Integer kMetafileMaxSide = 65535;
// Screen pixels per inch of the picture's size.
inline constexpr Integer kMetafileScreenPPI = 96;

// Reads a WMF (placeable or plain) or EMF file. Raises EInvalidGraphic with
// a message that says what is wrong.
TMetafileContent ReadMetafile(std::vector<Byte> bytes);

// Record types the reader itself needs.
inline constexpr Cardinal META_EOF = 0x0000;
inline constexpr Cardinal META_SETWINDOWORG = 0x020B;
inline constexpr Cardinal META_SETWINDOWEXT = 0x020C;
inline constexpr Cardinal EMR_HEADER = 1;
inline constexpr Cardinal EMR_EOF = 14;
