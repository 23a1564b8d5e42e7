#include "gif/GIFEncoder.h"

#include <cstring>

namespace {
// Upper 20 bits all set: the cell holds no string.
constexpr Cardinal kEmptyMask = 0xFFFFF000u;
// The largest code a string may get; when the next string would need this
// one, a clear code starts a new table instead.
constexpr Integer kLastCode = 4095;
}  // namespace

// ---------------------------------------------------------------------------
// THashTable
// ---------------------------------------------------------------------------
THashTable::THashTable() : cells_(new Cardinal[CellCount]) { Reset(); }

void THashTable::Reset() { std::memset(cells_.get(), 0xFF, sizeof(Cardinal) * CellCount); }

bool THashTable::Store(Cardinal key, Integer code) {
  Integer h = FirstProbeCell(key);
  for (Integer probes = 0; probes < MaxProbes; ++probes) {
    if ((cells_[h] & kEmptyMask) == kEmptyMask) {
      cells_[h] = (key << 12) + (static_cast<Cardinal>(code) & 0xFFF);
      return true;
    }
    h = ProbeNext(h);
  }
  return false;
}

Integer THashTable::Fetch(Cardinal key) const {
  Integer h = FirstProbeCell(key);
  for (Integer probes = 0; probes < MaxProbes; ++probes) {
    const Cardinal cell = cells_[h];
    if ((cell >> 12) == key) return static_cast<Integer>(cell & 0xFFF);
    if ((cell & kEmptyMask) == kEmptyMask) return -1;
    h = ProbeNext(h);
  }
  return -1;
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
  nextCode_ = firstFreeCode_;
}

void TLZWEncoder::PackPixels() {
  table_ = std::make_unique<THashTable>();
  try {
    EmitClear();
    prefix_ = TakePixel();
    while (NextPixel()) {
      const Integer c = TakePixel();
      const Cardinal key = HashKey(prefix_, c);
      const Integer code = table_->Fetch(key);
      if (code >= 0) {
        prefix_ = code;
        continue;
      }
      EmitCode(prefix_);
      prefix_ = c;
      // A full table, or a probe sequence without room, starts a new table.
      if (nextCode_ >= kLastCode || !table_->Store(key, nextCode_))
        EmitClear();
      else
        ++nextCode_;
    }
    EmitCode(prefix_);
  } catch (...) {
    table_.reset();
    throw;
  }
  table_.reset();
}
