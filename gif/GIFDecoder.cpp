#include "gif/GIFDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "gif/GIFErrors.h"

Integer NextInterlacedRow(Integer row, Integer& pass, Integer height) {
  static constexpr Integer kFirst[4] = {0, 4, 2, 1};
  static constexpr Integer kStep[4] = {8, 8, 4, 2};
  row += kStep[pass];
  while (row >= height && pass < 3) row = kFirst[++pass];
  return row < height ? row : -1;
}

namespace {

constexpr Integer kTableSize = 4096;
constexpr Integer kMaxCodeSize = 11;  // codes of at most 12 bits
// Bytes read from the stream at a time, the first time and at most: what
// is read beyond the image data is given back by seeking, so a small
// frame's data is read in a short piece, and a large one's in pieces that
// grow to the largest.
constexpr Integer kFirstChunkSize = 512;
constexpr Integer kChunkSize = 16384;
// Room behind decoded strings for copies in whole 8-byte words, and behind
// the joined data for whole-word loads.
constexpr Int64 kSlack = 8;
// Short strings are copied with one 16-byte store.
constexpr Int64 kShort = 16;
static_assert(kShort <= kDecodeRoom);

inline std::uint64_t Load64(const Byte* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;  // little-endian hosts only
}
static_assert(std::endian::native == std::endian::little);

// Copies n bytes (a sub-block: short) in pieces of a fixed width, none
// reaching beyond either end: the last piece ends at the end and may
// overlap the one before it. A general copy of such a length costs more to
// start than it takes.
inline void CopyWithin(Byte* dest, const Byte* src, size_t n) {
  const auto copy = [&](size_t width) {
    for (size_t i = 0; i + width < n; i += width) std::memcpy(dest + i, src + i, width);
    std::memcpy(dest + n - width, src + n - width, width);
  };
  if (n >= 16)
    copy(16);
  else if (n >= 8)
    copy(8);
  else if (n >= 4)
    copy(4);
  else
    for (size_t i = 0; i < n; ++i) dest[i] = src[i];
}

// The codes of the image data: the data sub-blocks joined into one bit
// stream, least significant bit first, up to the terminator. The data bytes
// are gathered first into one run with a few zero bytes behind it, so that
// the bit buffer takes whole 8-byte words.
class TCodeReader {
public:
  // Gathers the sub-blocks of coded[at, size): the data as CopyImageData
  // copies it, behind the code size. `joined` is the caller's buffer,
  // kept between frames.
  TCodeReader(const Byte* coded, size_t size, size_t at, std::vector<Byte>& joined,
              const TGIFWarningSink& warning)
      : warning_(warning) {
    joined.resize(size + kSlack);
    Byte* out = joined.data();
    while (at < size) {
      const size_t count = coded[at++];
      if (count == 0) break;
      const size_t n = std::min(count, size - at);
      CopyWithin(out, coded + at, n);
      out += n;
      at += n;
      cutShort_ = n < count;  // the data ends inside this sub-block
    }
    std::memset(out, 0, size_t(kSlack));
    data_ = joined.data();
    end_ = out;
  }

  bool CutShortSeen() const { return cutShortSeen_; }

  // The bit buffer as a caller's loop holds it in its own variables: it
  // refills in place while 8 bytes of data remain and hands the last ones
  // to the careful way below, which notices a cut sub-block.
  struct TState {
    std::uint64_t bits;
    Integer held;
    const Byte* data;
  };
  TState State() const { return {bits_, held_, data_}; }
  // Whether a whole word of data is left at the state's place: while it
  // is, RefillWord tops the buffer up and the end of the data is not near.
  bool WordLeft(const TState& state) const { return WordLeft(state, end_); }
  // The same for a loop that keeps where the data ends (End) in a variable
  // of its own. (The zero bytes behind the data keep data + 8 inside its
  // buffer.)
  static bool WordLeft(const TState& state, const Byte* end) { return state.data + 8 <= end; }
  const Byte* End() const { return end_; }
  // Tops the buffer up to more than 56 bits from a whole word.
  static void RefillWord(TState& state) {
    const Integer take = (64 - state.held) >> 3;
    std::uint64_t word = Load64(state.data);
    if (take < 8) word &= (std::uint64_t(1) << (take * 8)) - 1;
    state.bits |= word << state.held;
    state.held += take * 8;
    state.data += take;
  }
  // Tops the buffer up to more than 56 bits where the data allows; the
  // state is the caller's.
  void Refill(TState& state) {
    if (WordLeft(state)) {
      RefillWord(state);
      return;
    }
    bits_ = state.bits;
    held_ = state.held;
    data_ = state.data;
    Refill();
    state = State();
  }

  // Tells of data cut by the end of the stream that the decoding has not
  // reached; the decoder's warning comes first.
  void Finish() {
    if (cutShort_ && !cutShortSeen_) CutShort();
  }

private:
  // As many whole bytes as the bit buffer takes, in one load. Running out of
  // data before the buffer is full is when a cut sub-block is noticed.
  void Refill() {
    const Integer avail = static_cast<Integer>(end_ - data_);
    const Integer take = std::min((64 - held_) >> 3, avail);
    std::uint64_t word = Load64(data_);
    if (take < 8) word &= (std::uint64_t(1) << (take * 8)) - 1;
    bits_ |= word << held_;
    held_ += take * 8;
    data_ += take;
    if (held_ <= 56 && data_ == end_ && cutShort_ && !cutShortSeen_) CutShort();
  }
  void CutShort() {
    cutShortSeen_ = true;
    if (warning_) warning_(gsWarning, gifmsg::PrematureEOF);
  }

  const TGIFWarningSink& warning_;
  const Byte* data_ = nullptr;
  const Byte* end_ = nullptr;
  bool cutShort_ = false;      // a sub-block was cut by the end of the stream
  bool cutShortSeen_ = false;  // and the warning has been given
  std::uint64_t bits_ = 0;
  Integer held_ = 0;
};

// The literal codes' values, with room behind them for 16-byte loads:
// the string of literal c is kLiterals[c], one value long.
constexpr auto kLiterals = [] {
  std::array<Byte, (1 << kMaxCodeSize) + kShort> values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<Byte>(i);
  return values;
}();

// The string table of the LZW decoding. Every string entry that is read
// was written since the last clear code, so a table serves one frame after
// another without being cleared; only the literals that an earlier frame's
// smaller code size let it overwrite are set again (Prepare).
struct TLZWTable {
  // The slot behind the last takes the writes of a full table, which then
  // need no test.
  Word prefix[kTableSize + 1];
  Byte suffix[kTableSize + 1];
  const Byte* source[kTableSize + 1];  // where the entry's string can be copied from
  Word length[kTableSize + 1];         // 0 for the clear and end codes
  Byte firstOf[kTableSize + 1];        // the string's first value
  Byte spelled[kTableSize + 2];        // a string that does not fit the output
  Integer intact = 0;                  // literals from here on may be overwritten

  // Readies the literals below `clear`, and marks the clear and end codes.
  void Prepare(Integer clear) {
    for (Integer c = intact; c < clear; ++c) {
      source[c] = kLiterals.data() + c;
      length[c] = 1;
      firstOf[c] = static_cast<Byte>(c);
    }
    // This frame's strings take the slots from clear + 2 on.
    intact = clear;
    length[clear] = length[clear + 1] = 0;
  }
};

// One frame's LZW decoding, in stream order into a contiguous buffer.
//
// Strings are written whole. While every code since the last clear code is
// one the table defines (or the one it is defining right now), a string is
// a copy of an earlier stretch of the output, or of kLiterals for a
// literal: its entry remembers where it can be copied from and how long it
// is. Damaged data that names a code beyond the table makes the table's
// strings no longer stretches of the output; until the next clear code,
// strings are then spelled from the prefix and suffix chains, which are
// walked with a bound so that a chain that leads back to itself is refused.
class TLZWDecoder {
public:
  TLZWDecoder(TCodeReader& reader, TLZWTable& table, Integer codeSize, const TGIFWarningSink& warning)
      : reader_(reader), warning_(warning), table_(table), codeSize_(codeSize), clear_(1 << codeSize),
        end_(clear_ + 1) {
    table.Prepare(clear_);
  }

  // Decodes into out[0, count); out has `room` bytes behind count that the
  // decoder may overwrite (0, or at least kDecodeRoom). The values that the
  // data does not reach are set to fill, also when an exception passes.
  void Decode(Byte* out, Int64 count, Int64 room, Byte fill);

private:
  // The loop runs at a speed that depends on where its code lies against
  // the processor's 64-byte blocks of instructions: its place is fixed
  // against them, whatever the code around it in the program.
  __attribute__((aligned(64))) void DecodeValues(Byte* out, Byte*& p, Byte* stop, Int64 room);
  // Entries from next_ on are not defined since the last clear code, nor
  // are the clear and end codes: they read as prefix 0 and suffix 0.
  bool Defined(Integer code) const { return code > end_ && code < next_; }
  Integer PrefixOf(Integer code) const { return Defined(code) ? table_.prefix[code] : 0; }
  Byte SuffixOf(Integer code) const { return Defined(code) ? table_.suffix[code] : 0; }
  // Spells the string of `code` (followed by `tail` when tail >= 0) from the
  // chains into dest[0, length) and answers its first value; `length` comes
  // from ChainLength.
  Byte SpellFromChain(Integer code, Integer tail, Byte* dest, Integer length) const {
    Byte* p = dest + length - 1;
    if (tail >= 0) *p-- = static_cast<Byte>(tail);
    while (code >= clear_) {
      *p-- = SuffixOf(code);
      code = PrefixOf(code);
    }
    *p = static_cast<Byte>(code);
    return *p;
  }
  // Values in the chain of `code`; GIFException for a chain that loops.
  Integer ChainLength(Integer code) const {
    Integer length = 1;
    while (code >= clear_) {
      const Integer prefix = PrefixOf(code);
      if (prefix == code || ++length > kTableSize) RaiseGIFError(gifmsg::CircularTable);
      code = prefix;
    }
    return length;
  }

  TCodeReader& reader_;
  const TGIFWarningSink& warning_;
  TLZWTable& table_;
  const Integer codeSize_;
  const Integer clear_;
  const Integer end_;
  Integer next_ = 0;  // the next free entry, as the chains read it
};

void TLZWDecoder::Decode(Byte* out, Int64 count, Int64 room, Byte fill) {
  Byte* p = out;
  Byte* const stop = out + count;
  try {
    DecodeValues(out, p, stop, room);
  } catch (...) {
    std::memset(p, fill, static_cast<size_t>(stop - p));
    throw;
  }
  std::memset(p, fill, static_cast<size_t>(stop - p));
}

// A string of at most kShort values, from src to dest in one store; the
// load comes first, so the two may overlap.
inline void CopyShort(Byte* dest, const Byte* src) {
  Byte word[kShort];
  std::memcpy(word, src, kShort);
  std::memcpy(dest, word, kShort);
}

// Strings are copied in whole words, which can write behind p; Decode sets
// what lies behind p at the end, and writes behind stop stay in the room.
void TLZWDecoder::DecodeValues(Byte* out, Byte*& pOut, Byte* const stop, Int64 room) {
#if defined(__GNUC__) && !defined(__clang__)
  // The function starts on a 64-byte boundary; these 32 bytes of no-ops,
  // run once a call, put its loops, which start on 32-byte boundaries, in
  // the halves of those blocks where the hot loop runs fastest.
  asm volatile(".nops 32");
#endif
  // The loop keeps its state in variables of its own, which its stores of
  // pixels cannot change; what raises sees p through pOut.
  Byte* p = out;
  struct Publish {
    Byte*& to;
    Byte*& p;
    ~Publish() { to = p; }
  } publish{pOut, p};
  const bool slack = room >= kSlack;
  TCodeReader::TState code = reader_.State();
  const auto read = [&](Integer bits) -> Integer {
    if (code.held < bits) {
      reader_.Refill(code);
      if (code.held < bits) return -1;
    }
    const Integer value = static_cast<Integer>(code.bits & ((1u << bits) - 1));
    code.bits >>= bits;
    code.held -= bits;
    return value;
  };
  // One base for every table, which keeps the loop's registers for its state.
  TLZWTable& t = table_;
  const Integer clear = clear_;
  const Integer end = end_;
  // The entries and codes of the loop are as wide as the addresses they
  // index, which saves widening them for every code.
  Integer width = 0;
  Int64 next = 0;
  Cardinal mask = 0;  // of width bits
  // The next free entry at which the codes widen or, once they have 12
  // bits, the one behind the spare slot: either is met by one test.
  Int64 grow = 0;
  const auto growAt = [&] { return width <= kMaxCodeSize ? Int64(1) << width : Int64(kTableSize) + 1; };
  bool regular = true;
  const auto restart = [&] {
    width = codeSize_ + 1;
    mask = (1u << width) - 1;
    next = clear + 2;
    grow = growAt();
    regular = true;
  };
  // Below this a short string still fits in one store, and the frame is
  // not full.
  Byte* const fastEnd = room >= kShort ? stop : stop - std::min<Int64>(stop - out, kShort - 1);

  // The entry at `next` is the one the next code completes: the string of
  // the code decoded last, followed by the first value of the next string.
  // All but that value is written with the code decoded last, so the table,
  // not the loop, keeps that code, where its string starts, its length and
  // its first value.
  const auto begin = [&](Int64 c, const Byte* start, Integer length, Byte value) {
    t.prefix[next] = static_cast<Word>(c);
    t.source[next] = start;
    t.length[next] = static_cast<Word>(length + 1);
    t.firstOf[next] = value;
  };
  // After code c, whose string of `length` values starting with `value` was
  // written at `start`: that value ends the waiting entry (a full table
  // writes it to the spare slot and stops growing), and c's string begins
  // the next one.
  const auto advance = [&](Int64 c, const Byte* start, Integer length, Byte value) {
    t.suffix[next] = value;
    if (++next >= grow) [[unlikely]] {
      if (next > kTableSize) {
        next = kTableSize;
      } else {
        ++width;
        mask = (1u << width) - 1;
        grow = growAt();
      }
    }
    begin(c, start, length, value);
  };
  bool cleared = true;  // the data starts as if after a clear code
  while (p < stop) {
    // The common codes the fast way: a literal or a defined string, or the
    // string being defined, while it fits the output with whole stores and
    // the data has a whole word left. Anything else is left unread for the
    // careful way below.
    if (regular && !cleared) {
      const Byte* const roomEnd = stop + room;
      const Byte* const dataEnd = reader_.End();
      for (;;) {
        if (code.held < width) {
          if (!TCodeReader::WordLeft(code, dataEnd)) break;
          TCodeReader::RefillWord(code);
        }
        if (p >= fastEnd) break;
        const Int64 c = static_cast<Int64>(code.bits & mask);
        const Integer length = t.length[c];
        const Byte* const src = t.source[c];
        const Byte value = t.firstOf[c];
        if (c < next) {
          if (length - 1u < Cardinal(kShort)) {  // 1 to kShort values
            CopyShort(p, src);
          } else {
            if (length == 0 || length + kShort > roomEnd - p) break;  // clear, end, or no room
            for (Integer i = 0; i < length; i += kShort) CopyShort(p + i, src + i);
          }
        } else {
          if (c != next) break;  // beyond the table: damaged
          // The waiting entry's string, the previous string and its own
          // first value: the copy reads what it has just written when the
          // string is short.
          if (length <= kShort) {
            CopyShort(p, src);
          } else {
            if (length + kShort > roomEnd - p) break;
            for (Integer i = 0; i < length - 1; i += kShort) CopyShort(p + i, src + i);
          }
          p[length - 1] = value;
        }
        code.bits >>= width;
        code.held -= width;
        advance(c, p, length, value);
        p += length;
      }
      if (p >= stop) {
        p = stop;
        break;
      }
    }
    Integer c = cleared ? clear : read(width);
    cleared = false;
    if (c == clear) {
      restart();
      // A run of clear codes counts as one.
      do c = read(width);
      while (c == clear);
      if (c == end) break;
      if (c >= 0) {
        // The first code after a clear code is its own value, and begins
        // the first entry.
        begin(c, p, 1, static_cast<Byte>(c));
        *p++ = static_cast<Byte>(c);
        if (c > end) regular = false;  // damaged: no literal
        continue;
      }
    }
    if (c < 0 || c == end) break;

    const Int64 left = stop - p;
    Byte* const start = p;
    Integer length;
    Byte value;  // first value of this string
    if (regular && c < next) {
      if (c < clear) {
        length = 1;
        *p = value = static_cast<Byte>(c);
      } else {
        // A copy of the stretch the entry was written to.
        length = t.length[c];
        const Byte* src = t.source[c];
        value = *src;
        if (left >= length + kSlack) {
          for (Integer i = 0; i < length; i += 8) std::memcpy(p + i, src + i, 8);
        } else {
          const Integer n = static_cast<Integer>(std::min<Int64>(length, left));
          if (slack)
            for (Integer i = 0; i < n; i += 8) std::memcpy(p + i, src + i, 8);
          else
            std::memcpy(p, src, static_cast<size_t>(n));
        }
      }
    } else if (regular && c == next) {
      // The waiting entry's string: the previous string and its own first
      // value, a copy that runs into itself.
      const Integer oldLength = t.length[next] - 1;
      const Byte* const oldStart = t.source[next];
      length = oldLength + 1;
      value = t.firstOf[next];
      const Integer n = static_cast<Integer>(std::min<Int64>(length, left));
      if (oldLength >= 8 && (slack || left >= length + kSlack))
        for (Integer i = 0; i < n; i += 8) std::memcpy(p + i, oldStart + i, 8);
      else
        for (Integer i = 0; i < n; ++i) p[i] = oldStart[i];
    } else {
      regular = false;
      next_ = static_cast<Integer>(next);  // the chains read the table's extent
      // A code at or beyond the next free one reads as the previous string
      // followed by that string's first value.
      const bool beyond = c >= next;
      const Integer root = beyond ? t.prefix[next] : c;
      const Integer tail = beyond ? t.firstOf[next] : -1;
      length = ChainLength(root) + (beyond ? 1 : 0);
      if (length <= left) {
        value = SpellFromChain(root, tail, p, length);
      } else {
        value = SpellFromChain(root, tail, t.spelled, length);
        std::memcpy(p, t.spelled, static_cast<size_t>(left));
      }
    }
    advance(c, start, length, value);
    p += std::min<Int64>(length, left);
  }
  // The data ended before the last pixel (at the terminator, at an early end
  // code, or at the end of the stream): the rest keeps the fill value. A
  // sub-block cut by the end of the stream has said so already.
  if (p < stop && warning_ && !reader_.CutShortSeen()) warning_(gsWarning, gifmsg::DecoderUnderrun);
}

// What each thread keeps between frames: the string table, the joined
// data, and the stream-order rows of interlaced frames. They start on a
// page: where the table lies against the pages and the cache's sets
// changed the decoder's speed by up to a tenth, with whatever the heap
// happened to give.
struct alignas(4096) TDecoderBuffers {
  TLZWTable table;
  std::vector<Byte> joined;
  std::vector<Byte> ordered;
  std::vector<Byte> coded;  // image data read from a stream
};

TDecoderBuffers& ThreadBuffers() {
  static thread_local std::unique_ptr<TDecoderBuffers> buffers(new TDecoderBuffers);
  return *buffers;
}

// A buffer grown for a large frame is not kept for the next.
constexpr size_t kKeptBuffer = size_t(4) << 20;
void Trim(std::vector<Byte>& buffer) {
  if (buffer.capacity() > kKeptBuffer) std::vector<Byte>().swap(buffer);
}

// Sets every pixel to the fill value.
void FillAll(Byte* pixels, Int64 count, Byte fill) {
  if (count > 0) std::memset(pixels, fill, static_cast<size_t>(count));
}

}  // namespace

void DecodeImageData(const Byte* coded, size_t size, Byte* pixels, Integer width, Integer height,
                     bool interlaced, Byte fillValue, const TGIFWarningSink& warning, bool room) {
  const Int64 count = width > 0 && height > 0 ? static_cast<Int64>(width) * height : 0;
  if (size == 0) {
    FillAll(pixels, count, fillValue);
    return;
  }
  TDecoderBuffers& buffers = ThreadBuffers();
  struct Trimmed {
    TDecoderBuffers& buffers;
    ~Trimmed() {
      Trim(buffers.joined);
      Trim(buffers.ordered);
    }
  } trimmed{buffers};
  const Byte codeSize = coded[0];
  TCodeReader reader(coded, size, 1, buffers.joined, warning);
  // Until the decoder has set the pixels, an exception leaves them all at
  // the fill value.
  bool decoded = false;
  try {
    if (codeSize > kMaxCodeSize) RaiseGIFError(gifmsg::InvalidData);
    // Colour indices have 1 to 8 bits; a code size outside 1..8 is damage
    // that the decoder can still step over.
    if ((codeSize == 0 || codeSize > 8) && warning) warning(gsWarning, gifmsg::InvalidData);
    if (count > 0) {
      TLZWDecoder decoder(reader, buffers.table, codeSize, warning);
      if (!interlaced) {
        decoded = true;  // Decode sets every pixel, also when it raises
        decoder.Decode(pixels, count, room ? kDecodeRoom : 0, fillValue);
      } else {
        // Rows come in interlaced order: decode them in stream order, then
        // put each in its place.
        buffers.ordered.resize(static_cast<size_t>(count + kDecodeRoom));
        decoder.Decode(buffers.ordered.data(), count, kDecodeRoom, fillValue);
        decoded = true;
        Integer row = 0;
        Integer pass = 0;
        for (const Byte* src = buffers.ordered.data(); row >= 0; src += width) {
          std::memcpy(pixels + static_cast<Int64>(row) * width, src, static_cast<size_t>(width));
          row = NextInterlacedRow(row, pass, height);
        }
      }
    }
  } catch (...) {
    if (!decoded) FillAll(pixels, count, fillValue);
    try {
      reader.Finish();
    } catch (...) {
      // The first exception is the one to pass on.
    }
    throw;
  }
  reader.Finish();
}

void DecodeData(TStream& stream, Byte* pixels, Integer width, Integer height, bool interlaced,
                Byte fillValue, const TGIFWarningSink& warning) {
  // The data is taken whole first; the buffer serves the thread's next
  // frame too, so it is taken from it for the time of the decoding.
  std::vector<Byte> coded = std::move(ThreadBuffers().coded);
  coded.clear();
  struct GiveBack {
    std::vector<Byte>& coded;
    ~GiveBack() {
      ThreadBuffers().coded = std::move(coded);
      Trim(ThreadBuffers().coded);
    }
  } giveBack{coded};
  CopyImageData(stream, coded);
  DecodeImageData(coded.data(), coded.size(), pixels, width, height, interlaced, fillValue, warning);
}

void CopyImageData(TStream& stream, std::vector<Byte>& coded) {
  // From memory: the sub-blocks' extent is found in place and taken in
  // one copy, as far as the stream reaches.
  Int64 available = 0;
  if (const Byte* at = stream.Contiguous(available)) {
    Int64 extent = 1;  // the code size
    while (extent < available) {
      const Int64 count = at[extent];
      extent += 1 + count;
      if (count == 0) break;
    }
    extent = std::min(extent, available);
    coded.insert(coded.end(), at, at + extent);
    stream.Seek(extent, soCurrent);
    return;
  }
  // Read in chunks; what is read beyond the terminator is given back.
  Byte chunk[kChunkSize];
  Integer pos = 0, end = 0, size = kFirstChunkSize;
  auto fill = [&] {
    pos = 0;
    end = stream.Read(chunk, size);
    size = std::min(size * 2, kChunkSize);
    return end > 0;
  };
  auto take = [&](Integer count) {
    coded.insert(coded.end(), chunk + pos, chunk + pos + count);
    pos += count;
  };
  // The code size, then sub-blocks until the terminator.
  bool first = true;
  for (;;) {
    if (pos == end && !fill()) return;
    const Integer count = first ? 0 : chunk[pos];
    take(1);
    if (!first && count == 0) break;
    first = false;
    for (Integer left = count; left > 0;) {
      if (pos == end && !fill()) return;
      const Integer n = std::min(left, end - pos);
      take(n);
      left -= n;
    }
  }
  if (end > pos) stream.Seek(-(end - pos), soCurrent);
}

namespace {

// bits / width for a width of 1 to 12 bits. Each case divides by a
// constant, which the compiler turns into a multiplication: cheaper, for
// every frame, than a division by a variable.
Int64 CodesIn(Int64 bits, Integer width) {
  switch (width) {
    case 1: return bits;
    case 2: return bits / 2;
    case 3: return bits / 3;
    case 4: return bits / 4;
    case 5: return bits / 5;
    case 6: return bits / 6;
    case 7: return bits / 7;
    case 8: return bits / 8;
    case 9: return bits / 9;
    case 10: return bits / 10;
    case 11: return bits / 11;
    default: return bits / 12;
  }
}

}  // namespace

Int64 MostDecodedPixels(const std::vector<Byte>& coded) {
  if (coded.empty()) return 0;
  // The data bytes of the sub-blocks that the copy holds.
  Int64 bytes = 0;
  for (size_t at = 1; at < coded.size() && coded[at] != 0; at += size_t(coded[at]) + 1)
    bytes += std::min<Int64>(coded[at], Int64(coded.size() - at - 1));
  const Int64 codes = CodesIn(bytes * 8, std::clamp<Integer>(coded[0] + 1, 1, kMaxCodeSize + 1));
  // At most codes x (codes + 3) / 2 values; beyond 2^20 codes that is
  // more than any frame holds.
  if (codes > (Int64(1) << 20)) return Int64(1) << 41;
  return codes * (codes + 3) / 2;
}
