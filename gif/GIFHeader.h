// The first block of a GIF stream: signature and version, the logical
// screen descriptor and the global colour table.
#pragma once

#include <array>
#include <memory>

#include "gif/GIFColorMap.h"
#include "gif/GIFItems.h"

// Bits of the logical screen descriptor's packed byte.
enum : Byte {
  lsGlobalColorTable = 0x80,
  lsColorResolution = 0x70,
  lsSorted = 0x08,
  lsColorTableSize = 0x07,
};

class TGIFHeader : public TGIFItem {
public:
  // Makes the (empty) global table; the descriptor is all 0.
  explicit TGIFHeader(TGIFImage* image);
  ~TGIFHeader() override;

  // Empties the global table and clears the descriptor.
  void Reset();
  // From a header: its table and descriptor. From a colour table: Reset,
  // then that table.
  void Assign(TPersistent* source) override;
  // Recomputes the packed byte from the tables of the header and frames.
  void PackFlags();
  // GIFException "Unsupported GIF version" for an image without frames.
  void SaveToStream(TStream& stream) override;
  // GIFException "Invalid GIF signature" without "GIF" at the start or four
  // bytes in; "Premature end of data" when short.
  void LoadFromStream(TStream& stream) override;
  // fv89a for a sorted global table or an aspect ratio, else fv87a.
  TGIFFormatVersion RequiredVersion() override;

  TColor GetBackgroundColor();
  Integer GetBitDepth() const;
  // The bit depth minus 1 (-1 for an empty table).
  Integer GetResolutionBits() const;

  // The descriptor's fields (little-endian in ScreenInfo).
  Word ScreenWidth() const;
  Word ScreenHeight() const;
  void SetScreenWidth(Word value);
  void SetScreenHeight(Word value);
  Byte PackedFields() const { return ScreenInfo[4]; }
  Byte BackgroundIndex() const { return ScreenInfo[5]; }
  void SetBackgroundIndex(Byte value) { ScreenInfo[5] = value; }
  Byte AspectRatio() const { return ScreenInfo[6]; }
  void SetAspectRatio(Byte value) { ScreenInfo[6] = value; }

  // The logical screen descriptor, byte for byte as in the stream: width
  // (2), height (2), packed, background colour index, pixel aspect ratio.
  std::array<Byte, 7> ScreenInfo{};
  std::unique_ptr<TGIFGlobalColorMap> GlobalTable;
};
