// GIF colour tables: up to 256 colours of three bytes (red, green, blue),
// their stream form, lookups, palette exchange and sorting by use. The
// global table belongs to the header, a local table to its frame.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/classes/Classes.h"
#include "platform/graphics/Graphics.h"

class TGIFHeader;
class TGIFSubImage;

// One record of a colour-use histogram: how many pixels use the colour that
// stood at Index.
struct TColorUsage {
  Integer Uses = 0;
  Integer Index = 0;
};
using TColorHistogram = std::array<TColorUsage, 256>;
// New index by old index.
using TColorIndexMap = std::array<Byte, 256>;
// True for the indexes that are named.
using TNamedEntries = std::array<bool, 256>;
// Red, green, blue triples.
using TRGBTable = std::array<std::array<Byte, 3>, 256>;

class TGIFColorMap : public TPersistent {
public:
  TGIFColorMap() = default;
  ~TGIFColorMap() override = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  // The table's state.
  Integer UsedEntries() const { return used_; }
  Integer AllocatedEntries() const { return allocated_; }
  // Colour i is the bytes red, green, blue at 3 x i; none while nothing is
  // allocated.
  const Byte* RGBEntries() const { return entries_.get(); }
  // A number that stays the same while the colours do and that no other
  // colours of any table have had in this process: what was made from the
  // colours at one version holds while the version does. Never 0.
  std::uint64_t ColorsVersion() const;
  // The colours are ordered by use, most used first.
  bool SortedByUse() const { return sorted_; }
  // As made and as Reset leaves it: no colours, no block, not sorted.
  bool Blank() const { return !entries_ && used_ == 0 && allocated_ == 0 && !sorted_; }
  void SetSortedByUse(bool sorted) { sorted_ = sorted; }

  // Stream form and bookkeeping.
  // Frees the colours; no notification.
  void Reset();
  // Makes room for n colours: 16 entries up to 16, else a multiple of 32,
  // at most 256.
  void Reserve(Integer n);
  // The colours padded with black to 2^bit depth entries; nothing when
  // empty. EWriteError when the stream takes fewer bytes.
  void WriteTable(TStream& stream) const;
  // Reads exactly n colours; no notification, not sorted. On a short read
  // the table is left empty.
  void ReadTable(TStream& stream, Integer n);
  Integer GetBitDepth() const;
  static void SplitColor(TColor color, Byte& red, Byte& green, Byte& blue);
  static TColor JoinColor(Byte red, Byte green, Byte blue);
  void Assign(TPersistent* source) override;
  // Assign from another table.
  void CopyColors(const TGIFColorMap& source);

  // Colours.
  // An index outside the table reports "Invalid color index" and answers
  // colour 0; on an empty table it then raises "Color table is empty".
  TColor GetEntry(Integer index);
  // GIFException "Invalid color index" outside the table.
  void SetEntry(Integer index, TColor color);
  // Exact match: a sorted table answers the first, any other the last.
  Integer FindColor(TColor color) const;
  // GIFException "Color table overflow" on a table of 256 colours.
  Integer AppendColor(TColor color);
  Integer FindOrAppend(TColor color);
  // GIFException "Invalid color index" outside the table; pixels stay.
  void RemoveAt(Integer index);

  // Palettes.
  // A new logical palette of the colours (the caller owns it); 0 when empty.
  HPALETTE BuildPalette() const;
  void LoadPalette(HPALETTE palette);
  void LoadRGBTable(const TRGBTable& table, Integer n);
  void LoadQuads(const RGBQUAD* quads, Integer n);
  // The colour table of the DIB selected into the context.
  void LoadDCColors(HDC dc);

  // Bound to the owner.
  virtual void ReportWarning(Byte severity, const std::string& message) = 0;
  // Counts, for every colour of the table, the pixels that use it.
  virtual void CountColorUse(TColorHistogram& histogram) = 0;
  // Gives every pixel that uses this table (and its transparent index) the
  // new index of the map.
  virtual void RemapPixels(const TColorIndexMap& map) = 0;
  // Orders the colours by use and drops those that no pixel uses; answers
  // whether the table was sorted.
  virtual bool SortByUse() = 0;
  // Tells the owner that the colours changed.
  virtual void NotifyChange() = 0;

protected:
  // The sorting shared by both tables.
  bool DoSortByUse();
  // Marks the colours, by index, that the owner refers to otherwise than
  // through pixels: a sort keeps them although no pixel uses them.
  virtual void MarkNamedEntries(TNamedEntries& named);

private:
  // The colours for writing: this table's alone, copied first when a copy
  // of the table still shares them.
  Byte* Writable();

  // The colours change: the next ColorsVersion is a new one.
  void ColorsChanged() { version_.store(0, std::memory_order_relaxed); }

  // Shared with the tables copied from this one or that this one was
  // copied from, until one of them writes.
  std::shared_ptr<Byte[]> entries_;
  // 0 until a version is asked for after a change.
  mutable std::atomic<std::uint64_t> version_{0};
  Integer used_ = 0;
  Integer allocated_ = 0;
  bool sorted_ = false;
};

// The header's table: its pixels are those of every frame without colours
// of its own.
class TGIFGlobalColorMap : public TGIFColorMap {
public:
  explicit TGIFGlobalColorMap(TGIFHeader* header) : header_(header) {}
  ~TGIFGlobalColorMap() override;

  TGIFHeader* Header() const { return header_; }

  void ReportWarning(Byte severity, const std::string& message) override;
  void CountColorUse(TColorHistogram& histogram) override;
  void RemapPixels(const TColorIndexMap& map) override;
  bool SortByUse() override;
  // The image builds its palette again.
  void NotifyChange() override;

protected:
  // The background colour and the plain text colours.
  void MarkNamedEntries(TNamedEntries& named) override;

private:
  TGIFHeader* header_;
};

// A frame's own table.
class TGIFLocalColorMap : public TGIFColorMap {
public:
  explicit TGIFLocalColorMap(TGIFSubImage* frame) : frame_(frame) {}
  ~TGIFLocalColorMap() override;

  TGIFSubImage* Frame() const { return frame_; }
  // The frame that owns the table is being freed.
  void ForgetFrame() { frame_ = nullptr; }

  void ReportWarning(Byte severity, const std::string& message) override;
  void CountColorUse(TColorHistogram& histogram) override;
  void RemapPixels(const TColorIndexMap& map) override;
  bool SortByUse() override;
  // The frame drops its palette.
  void NotifyChange() override;

private:
  TGIFSubImage* frame_;
};

// Sorts histogram records lo..hi by uses, most first.
void SortHistogram(TColorHistogram& histogram, Integer lo, Integer hi);
