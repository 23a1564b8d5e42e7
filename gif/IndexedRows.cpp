// Indexed rows to 32-bit colours: a plain loop for every processor and,
// where the processor has AVX-512 with byte permutes (VBMI), 64 indices at
// a time looked up in the three byte planes of the table.
#include "gif/IndexedRows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PELISKO_WIDE_ROWS 1
#endif

void TIndexColors::MakePlanes() {
  for (int i = 0; i < 256; ++i) {
    blue[i] = Byte(colors[i]);
    green[i] = Byte(colors[i] >> 8);
    red[i] = Byte(colors[i] >> 16);
  }
}

namespace {

std::uint32_t* WordsAt(Byte* row) { return reinterpret_cast<std::uint32_t*>(row); }

inline void WriteRowPlain(const Byte* in, std::uint32_t* out, std::size_t count, const TIndexColors& table,
                          Integer skip) {
  const std::uint32_t* colors = table.colors;
  if (skip < 0) {
    for (std::size_t i = 0; i < count; ++i) out[i] = colors[in[i]];
    return;
  }
  // Eight indices at a time: a group without the transparent index is
  // written whole, a group of nothing else is passed over.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  const Byte skipped = Byte(skip);
  const std::uint64_t skips = kOnes * skipped;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t group;
    std::memcpy(&group, in + i, 8);
    const std::uint64_t x = group ^ skips;  // 0 bytes where transparent
    if (((x - kOnes) & ~x & (kOnes << 7)) == 0) {
      for (std::size_t k = i; k < i + 8; ++k) out[k] = colors[in[k]];
    } else if (x != 0) {
      for (std::size_t k = i; k < i + 8; ++k)
        if (in[k] != skipped) out[k] = colors[in[k]];
    }
  }
  for (; i < count; ++i)
    if (in[i] != skipped) out[i] = colors[in[i]];
}

}  // namespace

void WriteIndexedRowsPlain(const TIndexedBlock& block, const TIndexColors& table, Integer skip) {
  for (std::size_t y = 0; y < block.rows; ++y)
    WriteRowPlain(block.in + y * block.inStep, WordsAt(block.out + std::ptrdiff_t(y) * block.outStep), block.count,
                  table, skip);
}

#ifdef PELISKO_WIDE_ROWS
namespace {

#define PELISKO_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The order in which the 64 indices are looked up so that the byte and word
// interleaving below, which works inside each 16-byte lane, leaves the
// colours of indices 16q to 16q + 15 in the q-th result, in order: place
// 16L + 4q + j (lane L) takes index 16q + 4L + j.
struct LaneOrder {
  alignas(64) Byte at[64];
  constexpr LaneOrder() : at{} {
    for (int k = 0; k < 64; ++k) at[k] = Byte(16 * ((k % 16) / 4) + 4 * (k / 16) + k % 4);
  }
};
constexpr LaneOrder kLaneOrder;

// The table's planes and what every group needs, in registers.
struct Planes {
  __m512i order, zero, skips;
  __m512i blue[4], green[4], red[4];
};

// Looks up a plane's byte for each of the 64 indices; bit 7 of an index
// chooses the upper half of the plane.
PELISKO_WIDE inline __attribute__((always_inline)) __m512i LookUp(const __m512i (&plane)[4], __m512i index,
                                                                  __mmask64 upper) {
  return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(plane[0], index, plane[1]),
                                _mm512_permutex2var_epi8(plane[2], index, plane[3]));
}

// The colours of the group's indices `raw`: those of indices 16q to
// 16q + 15 in pixels[q].
PELISKO_WIDE inline __attribute__((always_inline)) void ColoursOf(const Planes& p, __m512i raw,
                                                                  __m512i (&pixels)[4]) {
  // (The zeroing form: the plain one leaves GCC seeing an undefined operand.)
  const __m512i index = _mm512_maskz_permutexvar_epi8(~__mmask64(0), p.order, raw);
  const __mmask64 upper = _mm512_movepi8_mask(index);
  const __m512i blue = LookUp(p.blue, index, upper);
  const __m512i green = LookUp(p.green, index, upper);
  const __m512i red = LookUp(p.red, index, upper);
  const __m512i blueGreenLow = _mm512_unpacklo_epi8(blue, green);
  const __m512i blueGreenHigh = _mm512_unpackhi_epi8(blue, green);
  const __m512i redLow = _mm512_unpacklo_epi8(red, p.zero);
  const __m512i redHigh = _mm512_unpackhi_epi8(red, p.zero);
  pixels[0] = _mm512_unpacklo_epi16(blueGreenLow, redLow);
  pixels[1] = _mm512_unpackhi_epi16(blueGreenLow, redLow);
  pixels[2] = _mm512_unpacklo_epi16(blueGreenHigh, redHigh);
  pixels[3] = _mm512_unpackhi_epi16(blueGreenHigh, redHigh);
}

// Writes the colours of the group's indices `raw` where `keep` says, the
// first 16 * `quarters` of them: the first 32 to `low`, the others to `high`.
PELISKO_WIDE inline __attribute__((always_inline)) void WriteGroup(const Planes& p, __m512i raw, __mmask64 keep,
                                                                   std::uint32_t* low, std::uint32_t* high,
                                                                   int quarters) {
  __m512i pixels[4];
  ColoursOf(p, raw, pixels);
  for (int q = 0; q < quarters; ++q) {
    const __mmask16 part = __mmask16(keep >> (16 * q));
    std::uint32_t* out = q < 2 ? low + 16 * q : high + 16 * (q - 2);
    if (part == 0xFFFF)
      _mm512_storeu_si512(out, pixels[q]);
    else if (part != 0)
      _mm512_mask_storeu_epi32(out, part, pixels[q]);
  }
}

// The 32 indices from `at` on.
PELISKO_WIDE inline __attribute__((always_inline)) __m256i HalfGroup(const Byte* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The mask of the first n of 64 lanes.
inline __mmask64 FirstLanes(std::size_t n) { return n >= 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1; }

// The table's planes and the transparent index, in registers.
PELISKO_WIDE inline __attribute__((always_inline)) void LoadPlanes(Planes& p, const TIndexColors& table,
                                                                   Integer skip) {
  p.order = _mm512_load_si512(kLaneOrder.at);
  p.zero = _mm512_setzero_si512();
  p.skips = _mm512_set1_epi8(char(skip));
  for (int k = 0; k < 4; ++k) {
    p.blue[k] = _mm512_load_si512(table.blue + 64 * k);
    p.green[k] = _mm512_load_si512(table.green + 64 * k);
    p.red[k] = _mm512_load_si512(table.red + 64 * k);
  }
}

// Rows of at least 32 indices, in groups of 64. The last group ends at the
// row's end and may overlap the one before it, whose pixels it writes again
// with the same colours: a masked load, which would read no byte beyond the
// row, is slow. Rows shorter than 64 go two at a time, in groups of 32 of
// each.
PELISKO_WIDE void WriteIndexedRowsWide(const TIndexedBlock& block, const TIndexColors& table, Integer skip) {
  Planes p;
  LoadPlanes(p, table, skip);
  const std::size_t count = block.count;
  const auto rowIn = [&](std::size_t y) { return block.in + y * block.inStep; };
  const auto rowOut = [&](std::size_t y) { return WordsAt(block.out + std::ptrdiff_t(y) * block.outStep); };
  std::size_t y = 0;
  if (count < 64) {
    for (; y + 2 <= block.rows; y += 2) {
      const Byte *in = rowIn(y), *below = rowIn(y + 1);
      std::uint32_t *out = rowOut(y), *under = rowOut(y + 1);
      for (std::size_t group = 0; group < count; group += 32) {
        const std::size_t i = std::min(group, count - 32);
        // (The masked forms: the plain insert leaves GCC seeing an undefined operand.)
        const __m512i top = _mm512_maskz_inserti64x4(0xFF, p.zero, HalfGroup(in + i), 0);
        const __m512i raw = _mm512_mask_inserti64x4(top, 0xFF, top, HalfGroup(below + i), 1);
        const __mmask64 keep = skip < 0 ? ~__mmask64(0) : ~_mm512_cmpeq_epi8_mask(raw, p.skips);
        if (keep != 0) WriteGroup(p, raw, keep, out + i, under + i, 4);
      }
    }
  }
  const std::size_t size = count >= 64 ? 64 : 32;
  const __mmask64 all = FirstLanes(size);
  for (; y < block.rows; ++y) {
    const Byte* in = rowIn(y);
    std::uint32_t* out = rowOut(y);
    for (std::size_t group = 0; group < count; group += size) {
      const std::size_t i = std::min(group, count - size);
      const __m512i raw =
          size == 64 ? _mm512_loadu_si512(in + i) : _mm512_maskz_inserti64x4(0xFF, p.zero, HalfGroup(in + i), 0);
      const __mmask64 keep = skip < 0 ? all : all & ~_mm512_cmpeq_epi8_mask(raw, p.skips);
      if (keep == 0) continue;
      WriteGroup(p, raw, keep, out + i, out + i + 32, int(size / 16));
    }
  }
}

// Rows shorter than 32 whose indices follow one another, as those of a
// whole frame do: 64 indices at a time across the rows, each row's part of
// a group stored under the mask of its places (the last group's load too,
// which then reads no byte beyond the block).
PELISKO_WIDE void WriteShortRowsWide(const TIndexedBlock& block, const TIndexColors& table, Integer skip) {
  Planes p;
  LoadPlanes(p, table, skip);
  const std::size_t count = block.count, total = count * block.rows;
  for (std::size_t at = 0; at < total; at += 64) {
    const std::size_t n = std::min<std::size_t>(64, total - at);
    const __mmask64 lanes = FirstLanes(n);
    const __m512i raw = n == 64 ? _mm512_loadu_si512(block.in + at) : _mm512_maskz_loadu_epi8(lanes, block.in + at);
    const __mmask64 keep = skip < 0 ? lanes : lanes & ~_mm512_cmpeq_epi8_mask(raw, p.skips);
    if (keep == 0) continue;
    __m512i pixels[4];
    ColoursOf(p, raw, pixels);
    // Each row with indices in the group: lane k of the group is the row's
    // pixel k - start.
    for (std::size_t y = at / count; y * count < at + n; ++y) {
      const std::ptrdiff_t start = std::ptrdiff_t(y * count) - std::ptrdiff_t(at);
      const std::size_t from = std::size_t(std::max<std::ptrdiff_t>(start, 0));
      const std::size_t to = std::min<std::size_t>(std::size_t(start + std::ptrdiff_t(count)), n);
      const __mmask64 row = keep & FirstLanes(to) & ~FirstLanes(from);
      const std::uintptr_t out =
          reinterpret_cast<std::uintptr_t>(block.out + std::ptrdiff_t(y) * block.outStep) - 4 * start;
      for (std::size_t q = from / 16; q * 16 < to; ++q) {
        const __mmask16 part = __mmask16(row >> (16 * q));
        // Lanes outside the row are masked off: nothing is written there.
        if (part != 0) _mm512_mask_storeu_epi32(reinterpret_cast<std::uint32_t*>(out + 64 * q), part, pixels[q]);
      }
    }
  }
}

using RowWriter = void (*)(const TIndexedBlock&, const TIndexColors&, Integer);

RowWriter ChooseRowWriter() {
  __builtin_cpu_init();
  const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                    __builtin_cpu_supports("avx512vbmi");
  return wide ? WriteIndexedRowsWide : WriteIndexedRowsPlain;
}

const RowWriter kRowWriter = ChooseRowWriter();

}  // namespace

void WriteIndexedRows(const TIndexedBlock& block, const TIndexColors& table, Integer skip) {
  if (block.count >= 32) return kRowWriter(block, table, skip);
  // Shorter rows go together where their indices follow one another and
  // fill a group, and pixel by pixel otherwise.
  if (IndexedRowsAreWide() && block.inStep == block.count && block.count * block.rows >= 64)
    return WriteShortRowsWide(block, table, skip);
  WriteIndexedRowsPlain(block, table, skip);
}

bool IndexedRowsAreWide() { return kRowWriter != WriteIndexedRowsPlain; }

#else

void WriteIndexedRows(const TIndexedBlock& block, const TIndexColors& table, Integer skip) {
  WriteIndexedRowsPlain(block, table, skip);
}

bool IndexedRowsAreWide() { return false; }

#endif
