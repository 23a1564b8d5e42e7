// Colour-table merging (TGIFImage::MergeColorTables): every table's use
// counts, equal colours joined, the most used colours kept in one global
// table, every frame re-indexed.
#include <algorithm>
#include <cstring>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFHeader.h"
#include "gif/GIFImage.h"
#include "gif/GIFOptimize.h"
#include "gif/GIFSubImage.h"

namespace {

// Reduces the difference to -1, 0 or 1 in its own type, so that a 64-bit value is not cut short on
// its way to Integer.
template <class T>
Integer Sign(T value) {
  return value > 0 ? 1 : value < 0 ? -1 : 0;
}

void SortBy(std::vector<THistogramEntry*>& entries,
            Integer (*compare)(const THistogramEntry*, const THistogramEntry*)) {
  // The sort is stable: entries that compare equal keep the order they came in, so ties are
  // settled the same way on each run.
  std::stable_sort(entries.begin(), entries.end(),
                   [compare](const THistogramEntry* a, const THistogramEntry* b) {
                     return compare(a, b) < 0;
                   });
}

bool TransparentIn(const TGIFSubImage& frame) {
  return frame.TransparencyOn && frame.ControlExtension != nullptr;
}

// The frame has a pixel other than its transparent one.
bool ShowsAColor(const TGIFSubImage& frame) {
  // Without transparency one pixel is enough; otherwise a frame made up wholly of transparent
  // pixels has no colour to offer the merge.
  if (!TransparentIn(frame)) return frame.PixelBufferSize > 0;
  const Byte index = frame.ControlExtension->QueryTransparentIndex();
  const Byte* pixels = frame.Pixels();
  return std::any_of(pixels, pixels + frame.PixelBufferSize, [index](Byte p) { return p != index; });
}

}  // namespace

Integer CompareByColor(const THistogramEntry* a, const THistogramEntry* b) {
  // Taking b minus a puts higher values first and brings equal colours together, which
  // JoinDuplicates depends on.
  return Sign(Int64(b->ColorValue()) - Int64(a->ColorValue()));
}

Integer CompareByUses(const THistogramEntry* a, const THistogramEntry* b) {
  return Sign(b->Uses - a->Uses);
}

// ---------------------------------------------------------------------------
// THistogram
// ---------------------------------------------------------------------------

THistogram::THistogram(TGIFColorMap& table)
    : EntryBlock(size_t(table.UsedEntries())), EntryCount(table.UsedEntries()), SourceTable(&table) {
  // Order, and later the pool, hold pointers into EntryBlock, so the block must not be resized
  // once this loop has run.
  Order.reserve(EntryBlock.size());
  for (Integer i = 0; i < EntryCount; ++i) {
    THistogramEntry& entry = EntryBlock[size_t(i)];
    entry.OldIndex = i;
    std::memcpy(entry.EntryColor, table.RGBEntries() + 3 * i, 3);
    Order.push_back(&entry);
  }
}

// Adds the frame's pixels to the counts and answers whether the merged table must hold a
// transparent slot for it. The table needs at least one colour, as stray pixels are moved to index
// 0.
bool THistogram::TallyFrame(TGIFSubImage& frame) {
  if (frame.IsEmptyFrame()) return false;
  Frames.push_back(&frame);
  const bool transparent = TransparentIn(frame);
  const Byte index = transparent ? frame.ControlExtension->QueryTransparentIndex() : 0;
  const Integer colors = Integer(EntryBlock.size());
  bool met = false;
  Byte* pixels = frame.Pixels();
  for (Integer i = 0; i < frame.PixelBufferSize; ++i) {
    Byte& p = pixels[i];
    // Tested before the range check, so a transparent index may lie beyond the table. Transparent
    // pixels are not counted as uses of a colour.
    if (transparent && p == index) {
      met = true;
      continue;
    }
    if (p >= colors) {
      p = 0;
      frame.ReportWarning(gsWarning, gifmsg::ColorNotInTable);
    }
    ++EntryBlock[p].Uses;
  }
  // A transparent index that no pixel uses is given up here, so that it does not cost the merged
  // table a slot.
  if (transparent && !met) {
    frame.ControlExtension->StoreTransparentIndex(0);
    frame.ControlExtension->StoreTransparentFlag(false);
  }
  return transparent && met;
}

Integer THistogram::DropUnused() {
  // With the most used first, the entries without uses form the tail, and the first zero marks
  // where to cut.
  SortBy(Order, CompareByUses);
  auto unused = std::find_if(Order.begin(), Order.end(),
                             [](const THistogramEntry* entry) { return entry->Uses == 0; });
  Order.erase(unused, Order.end());
  EntryCount = Integer(Order.size());
  return EntryCount;
}

void THistogram::RemapFrames(bool useTransparency, Byte newTransparentIndex) {
  // Colours dropped as unused stay at 0 in the map, which does no harm because no counted pixel
  // has their index.
  TColorIndexMap map{};
  for (const THistogramEntry* entry : Order) map[size_t(entry->OldIndex)] = Byte(entry->NewIndex);
  for (TGIFSubImage* frame : Frames) {
    const bool transparent = useTransparency && TransparentIn(*frame);
    Byte index = 0;
    if (transparent) {
      index = frame->ControlExtension->QueryTransparentIndex();
      frame->ControlExtension->StoreTransparentIndex(newTransparentIndex);
    }
    // Each pixel is replaced once, by a single lookup on its old value. The old transparent index
    // is compared first, since it has no entry of its own in the map.
    Byte* pixels = frame->Pixels();
    for (Integer i = 0; i < frame->PixelBufferSize; ++i)
      pixels[i] = transparent && pixels[i] == index ? newTransparentIndex : map[pixels[i]];
  }
}

// ---------------------------------------------------------------------------
// TColorMapOptimizer
// ---------------------------------------------------------------------------

TColorMapOptimizer::TColorMapOptimizer(TGIFImage& image) : Image(image) {}

void TColorMapOptimizer::MergeAll() {
  TPainterHold hold(Image);
  // Nothing changes unless there is something to merge.
  TGIFImageList& frames = *Image.Images;
  const bool global = Image.GlobalColorTable().UsedEntries() > 0;
  const bool firstLocal = frames.GetCount() > 0 && frames.FrameAt(0)->LocalTable->UsedEntries() > 0;
  bool anyColor = false;
  for (Integer i = 0; i < frames.GetCount(); ++i) {
    TGIFSubImage& frame = *frames.FrameAt(i);
    if (frame.IsEmptyFrame()) continue;
    if (frame.LocalTable->UsedEntries() == 0 && !global && !firstLocal)
      RaiseGIFError(gifmsg::NoColorTable);
    anyColor = anyColor || ShowsAColor(frame);
  }
  // Both refusals come before any table or pixel is altered. Getting past them also means that at
  // least one colour has uses, so NearestKept will have something to choose from.
  if (!anyColor) RaiseGIFError(gifmsg::NoColorsToMerge);

  TFrameCacheDrop drop(Image);
  CollectHistograms();
  size_t total = 0;
  for (auto& histogram : Histograms) total += size_t(histogram->DropUnused());
  Pool.clear();
  Pool.reserve(total);
  // The pool holds the histograms' own entries, not copies. A NewIndex set through the pool is
  // therefore what RemapFrames reads at the end, and the histograms must live until then.
  for (auto& histogram : Histograms) Pool.insert(Pool.end(), histogram->Order.begin(), histogram->Order.end());
  JoinDuplicates();
  ChooseColors();
  InstallTable();
  for (auto& histogram : Histograms) histogram->RemapFrames(UsesTransparency, NewTransparentIndex);
}

void TColorMapOptimizer::CollectHistograms() {
  UsesTransparency = false;
  TGIFImageList& frames = *Image.Images;
  TGIFColorMap& global = Image.GlobalColorTable();
  auto count = [this](THistogram& histogram, TGIFSubImage& frame) {
    // TallyFrame stands first on purpose: the other way round, the short circuit would skip
    // counting every frame after the first transparent one.
    UsesTransparency = histogram.TallyFrame(frame) || UsesTransparency;
  };
  if (global.UsedEntries() > 0) {
    auto histogram = std::make_unique<THistogram>(global);
    for (Integer i = 0; i < frames.GetCount(); ++i) {
      TGIFSubImage& frame = *frames.FrameAt(i);
      if (frame.LocalTable->UsedEntries() == 0) count(*histogram, frame);
    }
    if (!histogram->Frames.empty()) Histograms.push_back(std::move(histogram));
  }
  for (Integer i = 0; i < frames.GetCount(); ++i) {
    TGIFSubImage& frame = *frames.FrameAt(i);
    if (frame.LocalTable->UsedEntries() == 0 || frame.IsEmptyFrame()) continue;
    Histograms.push_back(std::make_unique<THistogram>(*frame.LocalTable));
    count(*Histograms.back(), frame);
  }
  if (global.UsedEntries() > 0) return;
  // Without global colours, a frame without colours of its own is shown in
  // the image's palette, which is the first frame's.
  THistogram* first = nullptr;
  for (Integer i = 0; i < frames.GetCount(); ++i) {
    TGIFSubImage& frame = *frames.FrameAt(i);
    if (frame.LocalTable->UsedEntries() > 0 || frame.IsEmptyFrame()) continue;
    if (first == nullptr) {
      TGIFColorMap* table = frames.FrameAt(0)->LocalTable.get();
      for (auto& histogram : Histograms)
        if (histogram->SourceTable == table) first = histogram.get();
      // The first frame's table has no histogram yet when that frame is empty, because the loop
      // above passed over it.
      if (first == nullptr) {
        Histograms.push_back(std::make_unique<THistogram>(*table));
        first = Histograms.back().get();
      }
    }
    count(*first, frame);
  }
}

void TColorMapOptimizer::JoinDuplicates() {
  // After this sort equal colours are neighbours. Red with 10 uses in one table and 5 in another
  // becomes one entry with 15, while the other drops to 0 and points to it. The survivor is the
  // first of its group, so the link is one step long.
  SortBy(Pool, CompareByColor);
  if (Pool.empty()) return;
  THistogramEntry* survivor = Pool[0];
  for (size_t i = 1; i < Pool.size(); ++i) {
    THistogramEntry* entry = Pool[i];
    if (entry->ColorValue() == survivor->ColorValue()) {
      survivor->Uses += entry->Uses;
      entry->Uses = 0;
      entry->Survivor = survivor;
    } else {
      survivor = entry;
    }
  }
}

// Compares squared distances over the three channels, at most 3 * 255 * 255 = 195075. On a tie the
// lower index wins, which is the colour with no fewer uses.
Integer TColorMapOptimizer::NearestKept(const Byte* rgb, Integer kept) const {
  Integer best = 0;
  Integer bestDistance = 0x7FFFFFFF;
  for (Integer k = 0; k < kept; ++k) {
    Integer distance = 0;
    for (Integer c = 0; c < 3; ++c) {
      const Integer d = Integer(NewTable[size_t(k)][size_t(c)]) - rgb[c];
      distance += d * d;
    }
    if (distance < bestDistance) {
      best = k;
      bestDistance = distance;
    }
  }
  return best;
}

void TColorMapOptimizer::ChooseColors() {
  SortBy(Pool, CompareByUses);
  // One slot is held back for transparency. With 300 different colours and a transparent frame,
  // 255 are kept as 0 to 254, 45 go to their nearest kept colour, and index 255 becomes the
  // transparent one.
  const size_t limit = UsesTransparency ? 255 : 256;
  size_t kept = 0;
  while (kept < Pool.size() && kept < limit && Pool[kept]->Uses > 0) {
    Pool[kept]->NewIndex = Integer(kept);
    std::memcpy(NewTable[kept].data(), Pool[kept]->EntryColor, 3);
    ++kept;
  }
  NewCount = Integer(kept);
  // Joined duplicates come after the colours they joined.
  for (size_t i = kept; i < Pool.size(); ++i) {
    THistogramEntry* entry = Pool[i];
    entry->NewIndex =
        entry->Survivor ? entry->Survivor->NewIndex : NearestKept(entry->EntryColor, NewCount);
  }
  // Added only after the nearest colours are found, so that no visible colour is matched to this
  // black filler.
  if (UsesTransparency) {
    NewTransparentIndex = Byte(NewCount);
    NewTable[size_t(NewCount)] = {0, 0, 0};
    ++NewCount;
  }
}

void TColorMapOptimizer::InstallTable() {
  TGIFColorMap& global = Image.GlobalColorTable();
  // Leaves out the transparent slot, so the background and text colours cannot be matched to it.
  const Integer kept = UsesTransparency ? NewCount - 1 : NewCount;
  // The background colour and the plain text colours name global colours;
  // they take the nearest merged colour (their own when it is kept).
  std::vector<Byte*> indexes;
  Byte background = Image.Header->BackgroundIndex();
  indexes.push_back(&background);
  for (Integer i = 0; i < Image.Images->GetCount(); ++i) {
    TGIFExtensionList& list = *Image.Images->FrameAt(i)->ExtensionList;
    for (Integer k = 0; k < list.GetCount(); ++k)
      if (auto* text = dynamic_cast<TGIFTextExtension*>(list.GetExtension(k))) {
        indexes.push_back(&text->TextForeground);
        indexes.push_back(&text->TextBackground);
      }
  }
  // The old colours are saved before LoadRGBTable overwrites them, because the named indexes are
  // translated through them below. With no global colours the count is 0 and those indexes stay as
  // they are.
  const Integer oldCount = global.UsedEntries();
  TRGBTable old{};
  if (oldCount > 0) std::memcpy(old.data(), global.RGBEntries(), size_t(oldCount) * 3);

  for (Integer i = 0; i < Image.Images->GetCount(); ++i) Image.Images->FrameAt(i)->LocalTable->Reset();
  global.LoadRGBTable(NewTable, NewCount);
  // Set after the load, whose Reset clears the flag.
  global.SetSortedByUse(true);

  for (Byte* index : indexes)
    if (*index < oldCount) *index = Byte(NearestKept(old[*index].data(), kept));
  Image.Header->SetBackgroundIndex(background);
}

// ---------------------------------------------------------------------------
// TGIFImage
// ---------------------------------------------------------------------------

void TGIFImage::MergeColorTables() {
  TColorMapOptimizer optimizer(*this);
  optimizer.MergeAll();
}
