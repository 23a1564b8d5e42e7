// The LZW pixel coder: GIF's variable-width LZW with a hashed string table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/GIFWriter.h"

// Key of the string (prefix code, pixel value).
inline Cardinal HashKey(Integer prefix, Integer pixel) {
  return (static_cast<Cardinal>(prefix) << 8) + static_cast<Cardinal>(pixel);
}

// Open-addressing map from (prefix code, pixel) to the code of the longer
// string: 8009 cells, each holding key x 4096 + code, all bits set when empty.
class THashTable {
public:
  static constexpr Integer CellCount = 8009;
  // Probes before a search gives up: more than the longest probe cycle, so
  // a search that stops here has met every cell it can reach.
  static constexpr Integer MaxProbes = CellCount;

  THashTable();
  void Reset();
  // Puts (key, code) into the first empty cell of the key's probe sequence;
  // false when that sequence holds no empty cell.
  bool Store(Cardinal key, Integer code);
  // The code stored for the key, or -1.
  Integer Fetch(Cardinal key) const;

  // Fetch from a known first cell; on a miss, `slot` is the empty cell
  // where Store would put the key, or -1 when there is none.
  Integer Find(Cardinal key, Integer first, Integer& slot) const;
  void Put(Integer slot, Cardinal key, Integer code) {
    cells_[slot] = (key << 12) + (static_cast<Cardinal>(code) & 0xFFF);
  }

private:
  std::unique_ptr<Cardinal[]> cells_;
};

// First cell of a key's probe sequence: (key XOR key / 16) mod 8009.
inline Integer FirstProbeCell(Cardinal key) {
  return static_cast<Integer>((key ^ (key >> 4)) % THashTable::CellCount);
}
// The same for HashKey(prefix, pixel), from a table of the prefix's part.
// The key's high part (prefix XOR prefix / 16) x 256 depends on the prefix
// alone; its low byte mixes the pixel with the prefix's low 4 bits.
Integer FirstProbeCellOf(Integer prefix, Integer pixel);
// The cell after h: 2h mod 8009 for h > 0, and 8008 after 0.
inline Integer ProbeNext(Integer h) {
  const Integer next = h == 0 ? -1 : h - (THashTable::CellCount - h);
  return next < 0 ? next + THashTable::CellCount : next;
}

// Compresses a frame with LZW: widens codes when the next free code no
// longer fits (no early change) and starts a new table with a clear code
// before code 4095 would be needed, or when the string table cannot take a
// new string.
class TLZWEncoder final : public TGIFEncoder {
protected:
  void EmitCode(Integer code) override;
  void EmitClear() override;
  void PackPixels() override;

private:
  Integer nextCode_ = 0;
  std::unique_ptr<THashTable> table_;

  // The strings of one value repeated, as long runs make them: runs_[v][k - 1]
  // is the code of k copies of v (v itself for k = 1), up to the longest
  // such string in the table. A run that starts a string jumps to its code
  // at once instead of looking its strings up one pixel at a time.
  void ResetRuns();
  void NoteString(Integer prefix, Integer pixel, Integer code);
  const Byte* SkipRun(const Byte* at, const Byte* end, Integer& prefix) const;
  std::array<std::vector<Word>, 256> runs_;
};
