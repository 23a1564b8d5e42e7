/*
 * Keeps a GIF's colours as packed red, green, blue bytes and does the work on them: reading and
 * writing tables, exchanging them with Windows palettes, looking colours up, and sorting them by
 * how many pixels use them. Edits get their pointer from one accessor, which first copies a block
 * still shared with another table and discards the version number. The base class handles bytes
 * and counts, while the global and local tables supply pixel counting, index remapping and the
 * notice to the owner. A sort counts, orders the records, marks colours to keep, remaps indexes,
 * moves the colours and then notifies.
 */
#include "gif/GIFColorMap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gif/GIFErrors.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFHeader.h"
#include "gif/GIFImage.h"
#include "gif/GIFStreams.h"
#include "gif/GIFSubImage.h"
#include "gif/ItemBlocks.h"

namespace {

constexpr Integer MaxColors = 256;

// Counts beyond a table's room are never passed by the library's callers;
// refusing them keeps every copy inside the block.
void CheckCount(Integer n) {
  if (n > MaxColors) RaiseGIFError(gifmsg::ColorTableOverflow);
}

// Only the low three bytes of the colour take part, because SplitColor drops the top one:
// 0x020000FF matches an entry of red 255, green 0, blue 0.
bool SameColor(const Byte* entry, TColor color) {
  Byte r, g, b;
  TGIFColorMap::SplitColor(color, r, g, b);
  return entry[0] == r && entry[1] == g && entry[2] == b;
}

// Records in their first state: no uses, identity index.
void ClearHistogram(TColorHistogram& histogram) {
  for (Integer i = 0; i < MaxColors; ++i) histogram[i] = {0, i};
}

// Adds the pixels of a frame to the histogram.
void CountFramePixels(TGIFSubImage& frame, TColorHistogram& histogram) {
  const Byte* pixels = frame.ReadPixels();
  if (!pixels) return;
  // The product is taken in 64 bits: a frame of 65535 by 65535 has 4,294,836,225 pixels, more than
  // a signed 32-bit number holds.
  const Int64 count = Int64(frame.Width()) * frame.Height();
  // A pixel byte is at most 255 and there are 256 records, so a value beyond the table still lands
  // inside the histogram. Transparent pixels count as uses of their index too.
  for (Int64 i = 0; i < count; ++i) ++histogram[pixels[i]].Uses;
}

// Gives the frame's pixels and its transparent index their new values.
void RemapFrame(TGIFSubImage& frame, const TColorIndexMap& map) {
  frame.RemapPixels(map);
  // An index beyond the table, which damaged frames' pixels may use, keeps
  // its value as those pixels do.
  if (frame.TransparencyOn && frame.ControlExtension) {
    const Byte index = frame.ControlExtension->QueryTransparentIndex();
    if (map[index] != index) frame.ControlExtension->StoreTransparentIndex(map[index]);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Stream form and bookkeeping
// ---------------------------------------------------------------------------

std::uint64_t TGIFColorMap::ColorsVersion() const {
  // A number is drawn on the first request after a change, not at each edit. The counter hands out
  // 1, 2, 3 and so on, which leaves 0 free to mean that none has been drawn.
  std::uint64_t version = version_.load(std::memory_order_relaxed);
  if (version != 0) return version;
  static std::atomic<std::uint64_t> last{0};
  // If the exchange below fails, it loads the other thread's number into version, so both threads
  // answer the same one and the fresh number goes unused.
  const std::uint64_t fresh = last.fetch_add(1, std::memory_order_relaxed) + 1;
  // Another thread that asked at the same time may have given it one first.
  return version_.compare_exchange_strong(version, fresh, std::memory_order_relaxed) ? fresh : version;
}

void TGIFColorMap::Reset() {
  ColorsChanged();
  entries_.reset();
  used_ = 0;
  allocated_ = 0;
  sorted_ = false;
}

void TGIFColorMap::Reserve(Integer n) {
  if (n < allocated_) return;
  // 5 colours get 16 slots, 17 get (17 + 31) / 32 * 32 = 32, and 33 get 64. The steps spare a run
  // of AppendColor calls an allocation for each colour.
  Integer capacity = n <= 16 ? 16 : (n + 31) / 32 * 32;
  capacity = std::min(capacity, MaxColors);
  // Tables live among the frames' small blocks, as their frames do.
  auto block = std::allocate_shared<Byte[]>(itemblocks::Allocator<Byte>(), size_t(capacity) * 3);
  if (entries_) std::memcpy(block.get(), entries_.get(), size_t(used_) * 3);
  ColorsChanged();
  entries_ = std::move(block);
  allocated_ = capacity;
}

// The pointer must be fetched after any Reserve, which replaces the block. It is null until room
// has been reserved.
Byte* TGIFColorMap::Writable() {
  // Every change of the colours is written through here.
  ColorsChanged();
  if (entries_ && entries_.use_count() > 1) {
    // The new block starts uninitialised, so the whole allocated size is copied and the spare
    // slots stay defined.
    auto own = std::allocate_shared_for_overwrite<Byte[]>(itemblocks::Allocator<Byte>(), size_t(allocated_) * 3);
    std::memcpy(own.get(), entries_.get(), size_t(allocated_) * 3);
    entries_ = std::move(own);
  }
  return entries_.get();
}

void TGIFColorMap::WriteTable(TStream& stream) const {
  if (used_ == 0) return;
  // Padded with black to the size that the size code describes.
  std::vector<Byte> bytes(size_t(3) << GetBitDepth(), 0);
  // With 5 colours and a bit depth of 3 the buffer has 3 << 3 = 24 bytes: 15 of colours, then 9
  // zeros for three black entries.
  std::memcpy(bytes.data(), entries_.get(), size_t(used_) * 3);
  stream.WriteBuffer(bytes.data(), Integer(bytes.size()));
}

void TGIFColorMap::ReadTable(TStream& stream, Integer n) {
  CheckCount(n);
  Reset();
  if (n <= 0) return;
  Reserve(n);
  ReadExact(stream, Writable(), n * 3);
  // Counted only once the read has succeeded; if ReadExact throws, used_ is still the 0 that Reset
  // left.
  used_ = n;
}

Integer TGIFColorMap::GetBitDepth() const { return BitsForColors(used_); }

// Red sits in the lowest byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF. The top byte
// is lost, and JoinColor puts 0 there.
void TGIFColorMap::SplitColor(TColor color, Byte& red, Byte& green, Byte& blue) {
  const Cardinal value = Cardinal(color);
  red = Byte(value);
  green = Byte(value >> 8);
  blue = Byte(value >> 16);
}

TColor TGIFColorMap::JoinColor(Byte red, Byte green, Byte blue) {
  return TColor(Cardinal(red) | Cardinal(green) << 8 | Cardinal(blue) << 16);
}

void TGIFColorMap::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TGIFColorMap*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  CopyColors(*other);
}

void TGIFColorMap::CopyColors(const TGIFColorMap& source) {
  // Without this check, Reset would throw away the very colours that are to be copied.
  if (&source == this) return;
  Reset();
  allocated_ = source.allocated_;
  used_ = source.used_;
  sorted_ = source.sorted_;
  // The copy shares the colours until one of the two tables changes them.
  entries_ = source.entries_;
  NotifyChange();
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

TColor TGIFColorMap::GetEntry(Integer index) {
  if (index < 0 || index >= used_) {
    ReportWarning(gsWarning, gifmsg::InvalidColor);
    if (used_ == 0) RaiseGIFError(gifmsg::EmptyColorMap);
    index = 0;
  }
  const Byte* entry = entries_.get() + index * 3;
  return JoinColor(entry[0], entry[1], entry[2]);
}

void TGIFColorMap::SetEntry(Integer index, TColor color) {
  if (index < 0 || index >= used_) RaiseGIFError(gifmsg::InvalidColor);
  Byte* entry = Writable() + index * 3;
  SplitColor(color, entry[0], entry[1], entry[2]);
  NotifyChange();
}

Integer TGIFColorMap::FindColor(TColor color) const {
  // The direction matters only for duplicates: looking for A in the table A, B, A answers 0 when
  // sorted and 2 otherwise.
  if (sorted_) {
    for (Integer i = 0; i < used_; ++i)
      if (SameColor(entries_.get() + i * 3, color)) return i;
  } else {
    for (Integer i = used_ - 1; i >= 0; --i)
      if (SameColor(entries_.get() + i * 3, color)) return i;
  }
  return -1;
}

Integer TGIFColorMap::AppendColor(TColor color) {
  if (used_ >= MaxColors) RaiseGIFError(gifmsg::ColorTableOverflow);
  // Room is made before the entry pointer is taken, since Reserve replaces the block. With 16 of
  // 16 slots used, Reserve(17) makes 32.
  if (used_ >= allocated_) Reserve(used_ + 1);
  Byte* entry = Writable() + used_ * 3;
  SplitColor(color, entry[0], entry[1], entry[2]);
  ++used_;
  sorted_ = false;
  NotifyChange();
  return used_ - 1;
}

Integer TGIFColorMap::FindOrAppend(TColor color) {
  Integer index = FindColor(color);
  return index >= 0 ? index : AppendColor(color);
}

void TGIFColorMap::RemoveAt(Integer index) {
  if (index < 0 || index >= used_) RaiseGIFError(gifmsg::InvalidColor);
  Byte* entry = Writable() + index * 3;
  // The ranges overlap, hence memmove. Removing index 1 of 5 moves 5 - 1 - 1 = 3 colours, and each
  // of them is then one index lower.
  std::memmove(entry, entry + 3, size_t(used_ - index - 1) * 3);
  --used_;
  sorted_ = false;
  NotifyChange();
}

// ---------------------------------------------------------------------------
// Palettes
// ---------------------------------------------------------------------------

HPALETTE TGIFColorMap::BuildPalette() const {
  if (used_ == 0) return 0;
  MAXLOGPALETTE palette{};
  palette.palVersion = 0x300;
  palette.palNumEntries = WORD(used_);
  for (Integer i = 0; i < used_; ++i) {
    const Byte* entry = entries_.get() + i * 3;
    palette.palPalEntry[i] = {entry[0], entry[1], entry[2], PC_NOCOLLAPSE};
  }
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&palette));
}

void TGIFColorMap::LoadPalette(HPALETTE palette) {
  Reset();
  PALETTEENTRY entries[MaxColors];
  const Integer count = Integer(GetPaletteEntries(palette, 0, MaxColors, entries));
  if (count <= 0) return;
  Reserve(count);
  for (Integer i = 0; i < count; ++i) {
    Byte* entry = Writable() + i * 3;
    entry[0] = entries[i].peRed;
    entry[1] = entries[i].peGreen;
    entry[2] = entries[i].peBlue;
  }
  used_ = count;
  NotifyChange();
}

void TGIFColorMap::LoadRGBTable(const TRGBTable& table, Integer n) {
  CheckCount(n);
  Reset();
  if (n <= 0) return;
  Reserve(n);
  used_ = n;
  std::memcpy(Writable(), table.data(), size_t(n) * 3);
  NotifyChange();
}

void TGIFColorMap::LoadQuads(const RGBQUAD* quads, Integer n) {
  CheckCount(n);
  Reset();
  if (n <= 0) return;
  Reserve(n);
  for (Integer i = 0; i < n; ++i) {
    Byte* entry = Writable() + i * 3;
    entry[0] = quads[i].rgbRed;
    entry[1] = quads[i].rgbGreen;
    entry[2] = quads[i].rgbBlue;
  }
  used_ = n;
  NotifyChange();
}

void TGIFColorMap::LoadDCColors(HDC dc) {
  Reset();
  std::vector<RGBQUAD> quads(MaxColors);
  const Integer count = Integer(GetDIBColorTable(dc, 0, MaxColors, quads.data()));
  LoadQuads(quads.data(), std::max(count, 0));
  // LoadQuads returns without a notice when the count is 0, so this call is what tells the owner
  // about a table that was only emptied.
  NotifyChange();
}

// ---------------------------------------------------------------------------
// Sorting by use
// ---------------------------------------------------------------------------

void SortHistogram(TColorHistogram& histogram, Integer lo, Integer hi) {
  // Quicksort around the middle record's count: the left part is sorted by recursion, the right
  // part by going round this loop again. Uses 1, 5, 3 have pivot 5 and become 5, 1, 3; the next
  // round takes the last two and gives 5, 3, 1. Records with equal counts may change places. The
  // range must hold at least one record.
  for (;;) {
    Integer i = lo, j = hi;
    const Integer pivot = histogram[(lo + hi) / 2].Uses;
    do {
      while (histogram[i].Uses > pivot) ++i;
      while (histogram[j].Uses < pivot) --j;
      if (i <= j) {
        std::swap(histogram[i], histogram[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) SortHistogram(histogram, lo, j);
    lo = i;
    if (i >= hi) return;
  }
}

// The default names nothing. A local table relies on that, since its frame's transparent index is
// carried along by RemapFrame.
void TGIFColorMap::MarkNamedEntries(TNamedEntries&) {}

bool TGIFColorMap::DoSortByUse() {
  if (used_ <= 1) return false;
  sorted_ = true;
  TColorHistogram histogram;
  CountColorUse(histogram);
  // Only the table's own slots are sorted, so records counted from pixel values beyond the table
  // play no part.
  SortHistogram(histogram, 0, used_ - 1);

  // A table that no pixel uses stays as it is: any order is by use.
  if (histogram[0].Uses == 0) return true;
  bool unchanged = true;
  for (Integer i = 0; i < used_ && unchanged; ++i) unchanged = histogram[i].Index == i;
  if (unchanged) return true;

  // The used colours in the order of the sort; then the unused colours that
  // the owner still names, so that they stay right behind the used ones;
  // then the other unused colours, which are cut off.
  TNamedEntries named{};
  // This has to come before RemapPixels, which rewrites the indexes that are marked here by their
  // old values.
  MarkNamedEntries(named);
  TColorIndexMap map;
  // Starting from identity lets values beyond the table keep themselves. With uses 0, 5, 0, 9 and
  // index 2 named, the loops below send 3 to 0, 1 to 1, 2 to 2 and 0 to 3, and kept ends at 3.
  for (Integer i = 0; i < MaxColors; ++i) map[i] = Byte(i);
  Integer kept = 0;
  for (Integer i = 0; i < used_; ++i)
    if (histogram[i].Uses > 0) map[histogram[i].Index] = Byte(kept++);
  for (Integer i = 0; i < used_; ++i)
    if (histogram[i].Uses == 0 && named[histogram[i].Index]) map[histogram[i].Index] = Byte(kept++);
  // Colours to be cut still get indexes of their own behind the kept ones, so a transparent index
  // that no pixel uses cannot land on a colour that pixels do use.
  Integer cut = kept;
  for (Integer i = 0; i < used_; ++i)
    if (histogram[i].Uses == 0 && !named[histogram[i].Index]) map[histogram[i].Index] = Byte(cut++);
  RemapPixels(map);

  // The colours change places within one block, so they are read from a copy. The map is a
  // permutation of 0 to used_ - 1, so each of those slots is written exactly once.
  std::vector<Byte> old(entries_.get(), entries_.get() + used_ * 3);
  Byte* entries = Writable();
  for (Integer i = 0; i < used_; ++i) std::memcpy(entries + map[i] * 3, &old[i * 3], 3);
  used_ = kept;
  NotifyChange();
  return true;
}

// ---------------------------------------------------------------------------
// TGIFGlobalColorMap
// ---------------------------------------------------------------------------

namespace {

// A null owner, such as a frame cleared by ForgetFrame, gives a null image, and the callers then
// skip their work.
TGIFImage* ImageOf(TGIFHeader* header) { return header ? header->Image() : nullptr; }
TGIFImage* ImageOf(TGIFSubImage* frame) { return frame ? frame->Image() : nullptr; }

// Calls fn for every frame of the image whose active table is the table.
template <class Fn>
void ForFramesUsing(TGIFImage* image, const TGIFColorMap* table, Fn fn) {
  if (!image || !image->Images) return;
  for (Integer i = 0; i < image->Images->Count(); ++i) {
    TGIFSubImage* frame = image->Images->FrameAt(i);
    if (&frame->ActiveColorTable() == table) fn(*frame);
  }
}

// Calls fn for every plain text extension of the image.
template <class Fn>
void ForTextExtensions(TGIFImage* image, Fn fn) {
  if (!image || !image->Images) return;
  for (Integer i = 0; i < image->Images->Count(); ++i) {
    TGIFExtensionList& list = *image->Images->FrameAt(i)->ExtensionList;
    for (Integer k = 0; k < list.Count(); ++k)
      if (auto* text = dynamic_cast<TGIFTextExtension*>(list.GetExtension(k))) fn(*text);
  }
}

}  // namespace

// The notice is sent here because a virtual call from the base destructor would no longer reach
// this class's override. An exception leaving a destructor would end the program, so it is
// swallowed.
TGIFGlobalColorMap::~TGIFGlobalColorMap() {
  Reset();
  try {
    NotifyChange();
  } catch (...) {
  }
}

void TGIFGlobalColorMap::ReportWarning(Byte severity, const std::string& message) {
  if (TGIFImage* image = ImageOf(header_)) image->ReportWarning(this, severity, message);
}

void TGIFGlobalColorMap::CountColorUse(TColorHistogram& histogram) {
  ClearHistogram(histogram);
  ForFramesUsing(ImageOf(header_), this,
                 [&](TGIFSubImage& frame) { CountFramePixels(frame, histogram); });
}

void TGIFGlobalColorMap::RemapPixels(const TColorIndexMap& map) {
  TGIFImage* image = ImageOf(header_);
  // Pixels, background and text colours must all take the same map, because DoSortByUse moves the
  // colours next and an index left out would then name another colour.
  ForFramesUsing(image, this, [&](TGIFSubImage& frame) { RemapFrame(frame, map); });
  // The background colour and the plain text colours are indexes into the
  // global table too.
  if (header_) header_->SetBackgroundIndex(map[header_->BackgroundIndex()]);
  ForTextExtensions(image, [&](TGIFTextExtension& text) {
    text.TextForeground = map[text.TextForeground];
    text.TextBackground = map[text.TextBackground];
  });
}

void TGIFGlobalColorMap::MarkNamedEntries(TNamedEntries& named) {
  // The header's background colour and the plain text colours; an index
  // beyond the table names nothing.
  auto mark = [&](Byte index) {
    if (index < UsedEntries()) named[index] = true;
  };
  if (header_) mark(header_->BackgroundIndex());
  ForTextExtensions(ImageOf(header_), [&](TGIFTextExtension& text) {
    mark(text.TextForeground);
    mark(text.TextBackground);
  });
}

bool TGIFGlobalColorMap::SortByUse() {
  TGIFImage* image = ImageOf(header_);
  if (!image || !image->Images || image->Images->Count() == 0) return false;
  return DoSortByUse();
}

void TGIFGlobalColorMap::NotifyChange() {
  if (TGIFImage* image = ImageOf(header_)) image->SetPalette(0);
}

// ---------------------------------------------------------------------------
// TGIFLocalColorMap
// ---------------------------------------------------------------------------

TGIFLocalColorMap::~TGIFLocalColorMap() {
  Reset();
  try {
    NotifyChange();
  } catch (...) {
  }
}

void TGIFLocalColorMap::ReportWarning(Byte severity, const std::string& message) {
  if (TGIFImage* image = ImageOf(frame_)) image->ReportWarning(this, severity, message);
}

void TGIFLocalColorMap::CountColorUse(TColorHistogram& histogram) {
  ClearHistogram(histogram);
  // Without a frame the counts stay zero, and DoSortByUse then leaves the colours where they are.
  if (frame_) CountFramePixels(*frame_, histogram);
}

void TGIFLocalColorMap::RemapPixels(const TColorIndexMap& map) {
  if (frame_) RemapFrame(*frame_, map);
}

bool TGIFLocalColorMap::SortByUse() { return DoSortByUse(); }

void TGIFLocalColorMap::NotifyChange() {
  if (frame_) frame_->ReplacePalette(0);
}
