#include "gif/GIFEncoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// Upper 20 bits all set: the cell holds no string.
constexpr Cardinal kEmptyMask = 0xFFFFF000u;
// The largest code a string may get; when the next string would need this
// one, a clear code starts a new table instead.
constexpr Integer kLastCode = 4095;

// (prefix XOR prefix / 16) x 256 mod 8009 for every prefix code.
constexpr auto kPrefixCells = [] {
  std::array<Word, 4096> cells{};
  for (Cardinal p = 0; p < 4096; ++p)
    cells[p] = static_cast<Word>(((p ^ (p >> 4)) << 8) % THashTable::CellCount);
  return cells;
}();

inline Integer FirstCell(Integer prefix, Integer pixel) {
  const Integer low = pixel ^ ((prefix & 15) << 4) ^ (pixel >> 4);
  const Integer cell = kPrefixCells[static_cast<size_t>(prefix)] + low;
  return cell >= THashTable::CellCount ? cell - THashTable::CellCount : cell;
}
}  // namespace

Integer FirstProbeCellOf(Integer prefix, Integer pixel) { return FirstCell(prefix, pixel); }

// ---------------------------------------------------------------------------
// THashTable
// ---------------------------------------------------------------------------
THashTable::THashTable() : cells_(new Cardinal[CellCount]) { Reset(); }

void THashTable::Reset() { std::memset(cells_.get(), 0xFF, sizeof(Cardinal) * CellCount); }

Integer THashTable::Find(Cardinal key, Integer first, Integer& slot) const {
  Integer h = first;
  for (Integer probes = 0; probes < MaxProbes; ++probes) {
    const Cardinal cell = cells_[h];
    if ((cell >> 12) == key) return static_cast<Integer>(cell & 0xFFF);
    if ((cell & kEmptyMask) == kEmptyMask) {
      slot = h;
      return -1;
    }
    h = ProbeNext(h);
  }
  slot = -1;
  return -1;
}

bool THashTable::Store(Cardinal key, Integer code) {
  Integer h = FirstProbeCell(key);
  for (Integer probes = 0; probes < MaxProbes; ++probes, h = ProbeNext(h))
    if ((cells_[h] & kEmptyMask) == kEmptyMask) {
      Put(h, key, code);
      return true;
    }
  return false;
}

Integer THashTable::Fetch(Cardinal key) const {
  Integer slot = -1;
  return Find(key, FirstProbeCell(key), slot);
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
  } else if (nextCode_ > widthMask_) {
    ++codeWidth_;
    // At 12 bits the mask passes every code, so the width stays there.
    widthMask_ = codeWidth_ >= 12 ? 4096 : CodeMask(codeWidth_);
  }
}

void TLZWEncoder::EmitClear() {
  TGIFEncoder::EmitClear();
  table_->Reset();
  ResetRuns();
  nextCode_ = firstFreeCode_;
}

void TLZWEncoder::ResetRuns() {
  for (Integer v = 0; v < 256; ++v) runs_[static_cast<size_t>(v)].assign(1, static_cast<Word>(v));
}

// A new string that makes the longest run of its pixel one longer.
void TLZWEncoder::NoteString(Integer prefix, Integer pixel, Integer code) {
  std::vector<Word>& run = runs_[static_cast<size_t>(pixel)];
  if (run.back() == prefix) run.push_back(static_cast<Word>(code));
}

// The string just started with the pixel at `at` (prefix is its value):
// the copies of that pixel that follow, up to the longest run string of it,
// are matched in one step. Answers the last pixel taken.
const Byte* TLZWEncoder::SkipRun(const Byte* at, const Byte* end, Integer& prefix) const {
  // Short run strings are common in any picture; only long ones pay.
  constexpr std::ptrdiff_t kWorthwhile = 4;
  const std::vector<Word>& run = runs_[static_cast<size_t>(prefix)];
  const std::ptrdiff_t longest = static_cast<std::ptrdiff_t>(run.size());
  if (longest < kWorthwhile || at + 1 >= end || at[1] != prefix) return at;
  const Byte value = *at;
  const Byte* last = at + 1;
  const Byte* const stop = (end - at > longest ? at + longest : end) - 1;
  while (last < stop && last[1] == value) ++last;
  prefix = run[static_cast<size_t>(last - at)];
  return last;
}

void TLZWEncoder::PackPixels() {
  table_ = std::make_unique<THashTable>();
  THashTable& table = *table_;
  EmitClear();
  Integer prefix = TakePixel();
  // One pixel after the first: extend the current string, or emit it and
  // start the next one with this pixel (then answers true).
  auto take = [&](Integer c) {
    Integer slot = -1;
    const Cardinal key = HashKey(prefix, c);
    const Integer code = table.Find(key, FirstCell(prefix, c), slot);
    if (code >= 0) {
      prefix = code;
      return false;
    }
    EmitCode(prefix);
    // A full table, or a probe sequence without room, starts a new table.
    if (nextCode_ >= kLastCode || slot < 0) {
      EmitClear();
    } else {
      table.Put(slot, key, nextCode_);
      NoteString(prefix, c, nextCode_);
      ++nextCode_;
    }
    prefix = c;
    return true;
  };
  // The walk goes a row (interlaced) or the whole frame at a time: the
  // pixels after the one just taken are handled here in one loop.
  for (;;) {
    const Byte* const end = cursor_ + (pixelsLeft_ - 1);
    for (const Byte* p = cursor_; p < end; ++p) {
      if (*p >= colorCount_) ColorNotInTable();
      if (take(*p)) p = SkipRun(p, end, prefix);
    }
    cursor_ = end;
    pixelsLeft_ = 1;
    if (!NextPixel()) break;
    take(TakePixel());
  }
  EmitCode(prefix);
  table_.reset();
}
