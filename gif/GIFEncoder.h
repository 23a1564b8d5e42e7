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

// Map from (prefix code, pixel) to the code of the longer string, each entry
// held as key x 4096 + code. Where an entry may go follows 8009 cells probed
// h, 2h, 4h, ... mod 8009 from the key's first cell: that walk stays on one
// of two cycles of 4004 cells (cell 0 leads into the cycle through 8008), so
// a key finds no room exactly when its cycle, and cell 0 for a key that
// starts there, is taken. Counters per cycle apply that rule; the entries
// themselves sit in a power-of-two table with linear probing, which finds
// them in about one cheap probe.
class THashTable {
public:
  static constexpr Integer CellCount = 8009;

  THashTable();
  void Reset();
  // Puts (key, code) where the probe cells leave room for it; false when the
  // key's probe sequence holds no empty cell. No check for a key already
  // present.
  bool Store(Cardinal key, Integer code);
  // The code stored for the key, or -1.
  Integer Fetch(Cardinal key) const;

  // Where probing for a key starts: the prefix's bits spread out, XOR a
  // scattered value for the pixel, which is ready before the prefix is.
  static Cardinal Home(Cardinal key) {
    return Home(static_cast<Integer>(key >> 8), static_cast<Integer>(key & 0xFF));
  }
  static Cardinal Home(Integer prefix, Integer pixel) {
    return (static_cast<Cardinal>(prefix) << (kSlotBits - 12)) ^ kPixelSpread[static_cast<size_t>(pixel)];
  }
  // The coder's inner loop looks strings up through these. Slot: where the
  // key is held, or the empty slot where Store would put it.
  Cardinal Slot(Cardinal key) const { return Slot(key, Home(key)); }
  // The same from the key's home slot, Home(key) = Home(prefix, pixel).
  Cardinal Slot(Cardinal key, Cardinal home) const {
    Cardinal slot = home;
    if (!Decides(slots_[slot], key)) [[unlikely]]
      do slot = (slot + 1) & (kSlotCount - 1);
      while (!Decides(slots_[slot], key));
    return slot;
  }
  Cardinal At(Cardinal slot) const { return slots_[slot]; }
  static bool Holds(Cardinal entry, Cardinal key) { return (entry >> 12) == key; }
  static Integer CodeOf(Cardinal entry) { return static_cast<Integer>(entry & 0xFFF); }
  static Cardinal EntryOf(Cardinal key, Integer code) {
    return (key << 12) + (static_cast<Cardinal>(code) & 0xFFF);
  }
  // Writes a slot that Slot answered: back as it was, or with a new entry
  // while SureStores is above 0; Placed then counts the new entries.
  void Put(Cardinal slot, Cardinal entry) { slots_[slot] = entry; }
  void Placed(Integer count) { count_ += count; }
  // How many more entries surely find room: no cycle can be full before it
  // holds 4004 of them.
  Integer SureStores() const { return count_ < kCycleLength ? kCycleLength - count_ : 0; }

private:
  static constexpr Integer kSlotBits = 14;
  static constexpr Cardinal kSlotCount = 1u << kSlotBits;
  static constexpr std::array<Cardinal, 256> kPixelSpread = [] {
    std::array<Cardinal, 256> spread{};
    for (Cardinal v = 0; v < 256; ++v) spread[v] = ((v + 1) * 2654435761u) >> (32 - kSlotBits);
    return spread;
  }();
  static constexpr Integer kCycleLength = 4004;
  static constexpr Cardinal kEmpty = 0xFFFFFFFFu;
  // Empty, or the key's: one test, as no key has all 20 bits set.
  static bool Decides(Cardinal entry, Cardinal key) {
    const std::uint64_t held = entry >> 12;
    return ((held ^ key) * (held ^ (kEmpty >> 12))) == 0;
  }
  bool HasRoom(Integer first);
  bool TakeCell(Integer first);

  std::unique_ptr<Cardinal[]> slots_;
  Integer count_ = 0;
  // The probe cells taken, counted once count_ reaches kCycleLength: cell 0,
  // and the cells of each cycle (the one through 1 first).
  bool counted_ = false;
  bool zeroTaken_ = false;
  std::array<Integer, 2> cycleTaken_{};
};

// First cell of a key's probe sequence: (key XOR key / 16) mod 8009.
constexpr Integer FirstProbeCell(Cardinal key) {
  return static_cast<Integer>((key ^ (key >> 4)) % THashTable::CellCount);
}
// The cell after h: 2h mod 8009 for h > 0, and 8008 after 0.
constexpr Integer ProbeNext(Integer h) {
  const Integer next = h == 0 ? -1 : h - (THashTable::CellCount - h);
  return next < 0 ? next + THashTable::CellCount : next;
}

// Compresses a frame with LZW: widens codes when the next free code no
// longer fits (no early change) and starts a new table with a clear code
// before code 4095 would be needed, or when the string table cannot take a
// new string.
class TLZWEncoder final : public TGIFEncoder {
public:
  TLZWEncoder();

protected:
  void EmitCode(Integer code) override;
  void EmitClear() override;
  void PackPixels() override;

private:
  Integer nextCode_ = 0;
  // While nextCode_ is below this, a new string needs no wider code, no
  // clear code and no look at the table's room.
  Integer plainUntil_ = 0;
  std::unique_ptr<THashTable> table_;
  // Emitted codes not packed yet: PackSpan packs them at least every
  // kWaiting pixels and before anything else emits a code.
  static constexpr Integer kWaiting = 1024;
  std::array<Word, kWaiting> waiting_{};

  Integer PackSpan(const Byte* from, const Byte* to, Integer prefix);
  void PackWaiting(Integer count);
  void AddString(Cardinal key);
  void Widen();
  void Replan();

  // The strings of one value repeated, as long runs make them: runs_[v][k - 1]
  // is the code of k copies of v (v itself for k = 1), as far as they have
  // been looked up since the last clear code. A run that starts a string
  // jumps to its code at once instead of looking its strings up one pixel
  // at a time.
  void ResetRuns();
  std::ptrdiff_t RunAfter(const Byte* at, const Byte* end);
  std::array<std::vector<Word>, 256> runs_;
  std::vector<Byte> grownRuns_;  // the values whose runs are longer than one
};
