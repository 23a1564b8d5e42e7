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

void WriteIndexedRowPlain(const Byte* in, std::uint32_t* out, std::size_t count, const TIndexColors& table,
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

// Rows of at least 64 indices.
PELISKO_WIDE void WriteIndexedRowWide(const Byte* in, std::uint32_t* out, std::size_t count,
                                      const TIndexColors& table, Integer skip) {
  const __m512i order = _mm512_load_si512(kLaneOrder.at);
  const __m512i b0 = _mm512_load_si512(table.blue), b1 = _mm512_load_si512(table.blue + 64);
  const __m512i b2 = _mm512_load_si512(table.blue + 128), b3 = _mm512_load_si512(table.blue + 192);
  const __m512i g0 = _mm512_load_si512(table.green), g1 = _mm512_load_si512(table.green + 64);
  const __m512i g2 = _mm512_load_si512(table.green + 128), g3 = _mm512_load_si512(table.green + 192);
  const __m512i r0 = _mm512_load_si512(table.red), r1 = _mm512_load_si512(table.red + 64);
  const __m512i r2 = _mm512_load_si512(table.red + 128), r3 = _mm512_load_si512(table.red + 192);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i skips = _mm512_set1_epi8(char(skip));
  // Groups of 64; the last group ends at the row's end and may overlap the
  // one before it, whose pixels it writes again with the same colours (a
  // masked load, which would read no byte beyond the row, is slow).
  for (std::size_t group = 0; group < count; group += 64) {
    const std::size_t i = std::min(group, count - 64);
    const __m512i raw = _mm512_loadu_si512(in + i);
    const __mmask64 keep = skip < 0 ? ~__mmask64(0) : ~_mm512_cmpeq_epi8_mask(raw, skips);
    if (keep == 0) continue;
    // (The zeroing form: the plain one leaves GCC seeing an undefined operand.)
    const __m512i index = _mm512_maskz_permutexvar_epi8(~__mmask64(0), order, raw);
    // Bit 7 of an index chooses the upper half of a plane.
    const __mmask64 upper = _mm512_movepi8_mask(index);
    const __m512i blue = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(b0, index, b1),
                                                _mm512_permutex2var_epi8(b2, index, b3));
    const __m512i green = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(g0, index, g1),
                                                 _mm512_permutex2var_epi8(g2, index, g3));
    const __m512i red = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(r0, index, r1),
                                               _mm512_permutex2var_epi8(r2, index, r3));
    const __m512i blueGreenLow = _mm512_unpacklo_epi8(blue, green);
    const __m512i blueGreenHigh = _mm512_unpackhi_epi8(blue, green);
    const __m512i redLow = _mm512_unpacklo_epi8(red, zero);
    const __m512i redHigh = _mm512_unpackhi_epi8(red, zero);
    const __m512i pixels[4] = {
        _mm512_unpacklo_epi16(blueGreenLow, redLow), _mm512_unpackhi_epi16(blueGreenLow, redLow),
        _mm512_unpacklo_epi16(blueGreenHigh, redHigh), _mm512_unpackhi_epi16(blueGreenHigh, redHigh)};
    if (keep == ~__mmask64(0)) {
      for (int q = 0; q < 4; ++q) _mm512_storeu_si512(out + i + 16 * q, pixels[q]);
    } else {
      for (int q = 0; q < 4; ++q)
        _mm512_mask_storeu_epi32(out + i + 16 * q, __mmask16(keep >> (16 * q)), pixels[q]);
    }
  }
}

using RowWriter = void (*)(const Byte*, std::uint32_t*, std::size_t, const TIndexColors&, Integer);

RowWriter ChooseRowWriter() {
  __builtin_cpu_init();
  const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                    __builtin_cpu_supports("avx512vbmi");
  return wide ? WriteIndexedRowWide : WriteIndexedRowPlain;
}

const RowWriter kRowWriter = ChooseRowWriter();

}  // namespace

void WriteIndexedRow(const Byte* in, std::uint32_t* out, std::size_t count, const TIndexColors& table,
                     Integer skip) {
  // The wide path takes rows of one group and more; a shorter row costs
  // more in loading the planes than it saves.
  if (count < 64) return WriteIndexedRowPlain(in, out, count, table, skip);
  kRowWriter(in, out, count, table, skip);
}

bool IndexedRowsAreWide() { return kRowWriter != WriteIndexedRowPlain; }

#else

void WriteIndexedRow(const Byte* in, std::uint32_t* out, std::size_t count, const TIndexColors& table,
                     Integer skip) {
  WriteIndexedRowPlain(in, out, count, table, skip);
}

bool IndexedRowsAreWide() { return false; }

#endif
