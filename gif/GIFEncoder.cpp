#include "gif/GIFEncoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {
// The largest code a string may get; when the next string would need this
// one, a clear code starts a new table instead.
constexpr Integer kLastCode = 4095;

// The probe cycle of each cell: 0 for cell 0, 1 for the cycle through 1
// (and 8008, where cell 0 leads), 2 for the other.
constexpr auto kCycleOf = [] {
  std::array<Byte, THashTable::CellCount> cycle{};
  for (Integer h = 1; cycle[static_cast<size_t>(h)] == 0; h = ProbeNext(h)) cycle[static_cast<size_t>(h)] = 1;
  for (Integer h = 1; h < THashTable::CellCount; ++h)
    if (cycle[static_cast<size_t>(h)] == 0) cycle[static_cast<size_t>(h)] = 2;
  return cycle;
}();
}  // namespace

// ---------------------------------------------------------------------------
// THashTable
// ---------------------------------------------------------------------------
THashTable::THashTable() : slots_(new Cardinal[kSlotCount]) {
  std::memset(slots_.get(), 0xFF, sizeof(Cardinal) * kSlotCount);
}

void THashTable::Reset() {
  // Every entry put is counted: a table that took none is still empty.
  if (count_ > 0) std::memset(slots_.get(), 0xFF, sizeof(Cardinal) * kSlotCount);
  count_ = 0;
  counted_ = false;
}

// Takes a cell for a key that starts at cell `first`: cell 0 for the first
// key that starts there, else a cell of the probe cycle that the key's walk
// goes round (cell 0 leads into the cycle through 1); false when that cycle
// is full.
bool THashTable::TakeCell(Integer first) {
  if (first == 0 && !zeroTaken_) return zeroTaken_ = true;
  Integer& taken = cycleTaken_[first == 0 ? 0 : kCycleOf[static_cast<size_t>(first)] - 1u];
  if (taken >= kCycleLength) return false;
  ++taken;
  return true;
}

bool THashTable::HasRoom(Integer first) {
  if (count_ < kCycleLength) return true;
  if (!counted_) {
    // The cells taken so far, counted once: which key holds which cell does
    // not change how many each cycle has left.
    zeroTaken_ = false;
    cycleTaken_ = {};
    for (Cardinal slot = 0; slot < kSlotCount; ++slot)
      if (slots_[slot] != kEmpty) TakeCell(FirstProbeCell(slots_[slot] >> 12));
    counted_ = true;
  }
  return TakeCell(first);
}

bool THashTable::Store(Cardinal key, Integer code) {
  if (!HasRoom(FirstProbeCell(key))) return false;
  // A key already present is passed over, as the probe cells would.
  Cardinal slot = Home(key);
  while (slots_[slot] != kEmpty) slot = (slot + 1) & (kSlotCount - 1);
  Put(slot, EntryOf(key, code));
  Placed(1);
  return true;
}

Integer THashTable::Fetch(Cardinal key) const {
  const Cardinal entry = slots_[Slot(key)];
  return Holds(entry, key) ? CodeOf(entry) : -1;
}

// ---------------------------------------------------------------------------
// TLZWEncoder
// ---------------------------------------------------------------------------
void TLZWEncoder::EmitCode(Integer code) {
  TGIFEncoder::EmitCode(code);
  if (justCleared_) {
    codeWidth_ = initialCodeWidth_;
    widthMask_ = CodeMask(codeWidth_);
    justCleared_ = false;
  } else {
    Widen();
  }
}

// The width rule after a code other than the clear code.
void TLZWEncoder::Widen() {
  if (nextCode_ <= widthMask_) return;
  ++codeWidth_;
  // At 12 bits the mask passes every code, so the width stays there.
  widthMask_ = codeWidth_ >= 12 ? 4096 : CodeMask(codeWidth_);
}

void TLZWEncoder::EmitClear() {
  TGIFEncoder::EmitClear();
  table_->Reset();
  ResetRuns();
  nextCode_ = firstFreeCode_;
  Replan();
}

void TLZWEncoder::Replan() {
  plainUntil_ = std::min({widthMask_ + 1, kLastCode, nextCode_ + table_->SureStores()});
}

// A run of one copy is the value itself.
TLZWEncoder::TLZWEncoder() {
  for (Integer v = 0; v < 256; ++v) runs_[static_cast<size_t>(v)].assign(1, static_cast<Word>(v));
}

void TLZWEncoder::ResetRuns() {
  // The lists keep their room. Only the values whose runs grew since the
  // last clear code are cut back, so a clear code costs little for a frame
  // of a few pixels.
  for (const Byte v : grownRuns_) runs_[v].resize(1);
  grownRuns_.clear();
}

// A string just started with the pixel at `at`, and the next pixel is the
// same: how many of the copies of it that follow, before `end`, its longest
// run string in the table matches in one step (the string is then
// runs_[value][count]). The run strings are looked up once and kept.
std::ptrdiff_t TLZWEncoder::RunAfter(const Byte* at, const Byte* end) {
  const Byte value = *at;
  std::vector<Word>& run = runs_[value];
  const std::uint64_t copies = 0x0101010101010101ull * value;
  const Byte* last = at;
  for (;;) {
    // The pixels that the run strings known so far cover.
    const Byte* const stop = (end - at > static_cast<std::ptrdiff_t>(run.size()) ? at + run.size() : end) - 1;
    // Eight pixels at a time, then one at a time.
    while (stop - last >= 8) {
      std::uint64_t ahead;
      std::memcpy(&ahead, last + 1, sizeof ahead);
      const std::uint64_t differ = ahead ^ copies;
      if (differ != 0) {
        // Up to the first differing pixel, the byte lowest in memory.
        last += (std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                            : std::countl_zero(differ)) / 8;
        break;
      }
      last += 8;
    }
    while (last < stop && last[1] == value) ++last;
    // The run goes on past the longest string known: is there a longer one?
    if (last < stop || stop + 1 >= end || stop[1] != value) break;
    const Integer longer = table_->Fetch(HashKey(run.back(), value));
    if (longer < 0) break;
    if (run.size() == 1) grownRuns_.push_back(value);
    run.push_back(static_cast<Word>(longer));
  }
  return last - at;
}

// The string (prefix, pixel) was not found and its prefix has been emitted:
// the width rule, then the new string, or a clear code when the codes are
// used up or the table has no room for it.
void TLZWEncoder::AddString(Cardinal key) {
  Widen();
  if (nextCode_ >= kLastCode || !table_->Store(key, nextCode_)) {
    EmitClear();
    return;
  }
  ++nextCode_;
  Replan();
}

// The pixels [from, to) (at least one) after the string `prefix`; answers
// the string still open after the last one. For each pixel, the string is
// extended or, when the table has no such string, emitted and the next one
// started with that pixel. Whether the string is found follows the picture
// and is hard to predict, so the common case takes no branch on it: a miss
// adds the prefix to the codes waiting to be packed and fills the empty
// slot, a hit writes its slot back unchanged. The next code stays in a
// local and goes back to nextCode_ before anything else uses it.
Integer TLZWEncoder::PackSpan(const Byte* from, const Byte* to, Integer prefix) {
  THashTable& table = *table_;
  Integer next = nextCode_;
  // New strings that may still take the plain way: each takes one.
  Integer plain = plainUntil_ - next;
  Integer waiting = 0;
  auto give = [&] {
    PackWaiting(waiting);
    waiting = 0;
    table.Placed(next - nextCode_);
    nextCode_ = next;
  };
  // Answers whether the pixel started a new string.
  auto step = [&](Integer pixel) {
    const Cardinal key = HashKey(prefix, pixel);
    const Cardinal slot = table.Slot(key, THashTable::Home(prefix, pixel));
    const Cardinal entry = table.At(slot);
    const Integer miss = THashTable::Holds(entry, key) ? 0 : 1;
    const Integer all = -miss;
    waiting_[static_cast<size_t>(waiting)] = static_cast<Word>(prefix);
    waiting += miss;
    if (plain - miss < 0) [[unlikely]] {
      give();
      AddString(key);
      next = nextCode_;
      plain = plainUntil_ - next;
      prefix = pixel;
      return 1;
    }
    plain -= miss;
    const Cardinal made = THashTable::EntryOf(key, next);
    table.Put(slot, entry ^ ((entry ^ made) & static_cast<Cardinal>(all)));
    const Integer code = THashTable::CodeOf(entry);
    prefix = code ^ ((code ^ pixel) & all);
    next += miss;
    return miss;
  };
  // At most kWaiting steps, so codes, between two gives; a run matched at
  // once adds no code.
  const Byte* const last = to - 1;
  for (const Byte* p = from; p < last;) {
    const Byte* const stop = last - p > kWaiting ? p + kWaiting : last;
    for (; p < stop; ++p)
      if (step(*p) & (p[1] == *p)) [[unlikely]] {
        const std::ptrdiff_t run = RunAfter(p, last);
        if (run > 0) {
          prefix = runs_[*p][static_cast<size_t>(run)];
          p += run;
        }
      }
    give();
  }
  step(*last);
  give();
  return prefix;
}

// The first `count` waiting codes, all of the current width.
void TLZWEncoder::PackWaiting(Integer count) {
  TPacking packing = TakePacking();
  for (Integer i = 0; i < count; ++i) {
    Pack(packing, waiting_[static_cast<size_t>(i)], codeWidth_);
    if (PackingFull(packing)) [[unlikely]] {
      GivePacking(packing);
      packing = TakePacking();
    }
  }
  GivePacking(packing);
}

void TLZWEncoder::PackPixels() {
  // The table stays with the coder for its next frame.
  if (!table_) table_ = std::make_unique<THashTable>();
  EmitClear();
  Integer prefix = TakePixel();
  // The walk goes a row (interlaced) or the whole frame at a time.
  const Byte* from = cursor_;
  const Byte* to = cursor_ + (pixelsLeft_ - 1);
  for (;;) {
    const Byte* const outside = FirstOutside(from, to);
    if (outside > from) prefix = PackSpan(from, outside, prefix);
    if (outside < to) ColorNotInTable();
    cursor_ = to;
    pixelsLeft_ = 1;
    if (!NextPixel()) break;
    from = cursor_;
    to = cursor_ + pixelsLeft_;
  }
  EmitCode(prefix);
}
