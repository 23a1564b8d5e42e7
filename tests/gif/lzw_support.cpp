/*
 * Makes, takes apart and decodes GIF image data, so that tests can compare coders and decoders
 * with giflib and with hand-written codes. Image data here is a code size byte followed by
 * sub-blocks, each led by its length, and normally a zero byte at the end. Data comes from giflib,
 * from a plain LZW coder or from listed codes; one pair of helpers strips and adds the sub-blocks,
 * and packing puts the low bits first. Reading codes back and giving widths to listed codes share
 * one width rule, so both follow the decoder's view of the table. The final check runs giflib
 * first and then our decoder on the same bytes.
 */
#include "lzw_support.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "gif/GIFDecoder.h"

namespace lzwcheck {

namespace {

// The output callback of giflib, with UserData pointing to the Bytes given to EGifOpen. Returning
// count reports a complete write; giflib takes a smaller number as a failure.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

// position never passes the size of data, so the subtraction in ReadFromBytes cannot wrap.
struct MemoryReader {
  const Bytes* data;
  std::size_t position;
};

// At the end of the data it hands over what is left and returns that smaller number, which giflib
// reports as a read error.
int ReadFromBytes(GifFileType* gif, GifByteType* buffer, int count) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const std::size_t n =
      std::min(reader->data->size() - reader->position, static_cast<std::size_t>(count));
  std::memcpy(buffer, reader->data->data() + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}

// Spreads the greys evenly, so 2 bits give 0, 85, 170 and 255. The caller owns the result and
// frees it with GifFreeMapObject.
ColorMapObject* GreyMap(int bits) {
  const int count = 1 << bits;
  std::vector<GifColorType> colors(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto v = static_cast<GifByteType>(i * 255 / std::max(1, count - 1));
    colors[static_cast<std::size_t>(i)] = GifColorType{v, v, v};
  }
  return GifMakeMapObject(count, colors.data());
}

// Rows in the order an interlaced frame stores them.
std::vector<int> InterlacedRows(int height) {
  std::vector<int> rows;
  // A height of 10 gives 0 8, then 4, then 2 6, then 1 3 5 7 9; in low pictures some passes are
  // empty.
  const int first[4] = {0, 4, 2, 1};
  const int step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int row = first[pass]; row < height; row += step[pass]) rows.push_back(row);
  return rows;
}

// Throws because its callers return values, and gtest's ASSERT_ macros work only in functions
// returning void.
void Check(bool ok, const char* what, int error) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + GifErrorString(error));
}

}  // namespace

// Has giflib write a whole GIF into memory and cuts out the image data, from the code size byte to
// the zero byte that ends the sub-blocks.
Bytes GiflibEncode(const Bytes& pixels, int width, int height, int bits, bool interlaced) {
  Bytes file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, WriteToBytes, &error);
  Check(gif != nullptr, "EGifOpen", error);
  ColorMapObject* map = GreyMap(bits);
  Check(EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK, "screen", gif->Error);
  Check(EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr) == GIF_OK, "image",
        gif->Error);
  std::vector<int> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = y;
  // giflib codes lines in the order it receives them, so an interlaced picture has to be fed in
  // pass order.
  if (interlaced) rows = InterlacedRows(height);
  for (int row : rows) {
    auto* line = const_cast<GifPixelType*>(pixels.data() + static_cast<std::size_t>(row) * width);
    Check(EGifPutLine(gif, line, width) == GIF_OK, "line", gif->Error);
  }
  Check(EGifCloseFile(gif, &error) == GIF_OK, "close", error);
  const std::size_t tableSize = 3 * (std::size_t(1) << map->BitsPerPixel);
  GifFreeMapObject(map);
  // Header, screen descriptor, global table and image descriptor come first,
  // the trailer last.
  const std::size_t start = 13 + tableSize + 10;
  // For 2 bits the table takes 12 bytes, so start is 35 and the image separator 0x2C must stand at
  // 25. An extension block in between would move it and make the cut wrong.
  if (file.size() < start + 2 || file[start - 10] != 0x2C || file.back() != 0x3B)
    throw std::runtime_error("unexpected giflib output");
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(start), file.end() - 1);
}

// Wraps the image data in a minimal one-frame GIF and lets giflib read it. On failure it returns
// false with the text in error and leaves pixels as they were.
bool GiflibDecode(const Bytes& imageData, int width, int height, int bits, bool interlaced,
                  Bytes& pixels, std::string& error) {
  Bytes file = {'G', 'I', 'F', '8', '9', 'a'};
  // The low byte goes first: 300 becomes 0x2C 0x01.
  auto put16 = [&file](int v) {
    file.push_back(static_cast<std::uint8_t>(v & 0xFF));
    file.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put16(width);
  put16(height);
  // 0x80 announces a global table and the low three bits hold its size less one, so bits must be 1
  // to 8. The colours are all black, since only pixel indices are compared.
  file.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
  file.push_back(0);
  file.push_back(0);
  for (int i = 0; i < (1 << bits); ++i) file.insert(file.end(), {0, 0, 0});
  file.push_back(0x2C);
  put16(0);
  put16(0);
  put16(width);
  put16(height);
  file.push_back(interlaced ? 0x40 : 0x00);
  file.insert(file.end(), imageData.begin(), imageData.end());
  file.push_back(0x3B);

  MemoryReader reader{&file, 0};
  int code = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromBytes, &code);
  if (gif == nullptr) {
    error = GifErrorString(code);
    return false;
  }
  const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1;
  if (!ok) {
    error = GifErrorString(gif->Error);
  } else {
    const SavedImage& image = gif->SavedImages[0];
    // Copied before DGifCloseFile, which frees the raster.
    pixels.assign(image.RasterBits,
                  image.RasterBits + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  DGifCloseFile(gif, &code);
  return ok;
}

namespace {

// The data bytes of the sub-blocks (as far as the data holds them).
Bytes JoinedData(const Bytes& imageData) {
  Bytes data;
  // p stands on a length byte, the first one right behind the code size. A zero length ends the
  // walk, and a block cut off by the end of the data gives only the bytes it has.
  for (std::size_t p = 1; p < imageData.size() && imageData[p] != 0; p += 1 + imageData[p])
    data.insert(data.end(),
                imageData.begin() + static_cast<std::ptrdiff_t>(p + 1),
                imageData.begin() + static_cast<std::ptrdiff_t>(
                                        std::min(imageData.size(), p + 1 + imageData[p])));
  return data;
}

// blockSize must be 1 to 255: zero would never advance, and more would not fit the length byte.
// Five bytes in blocks of 2 become blocks of 2, 2 and 1; empty data gives no block.
Bytes InBlocks(int codeSize, const Bytes& data, int blockSize, bool terminate) {
  Bytes out = {static_cast<std::uint8_t>(codeSize)};
  for (std::size_t q = 0; q < data.size(); q += static_cast<std::size_t>(blockSize)) {
    const std::size_t n = std::min(data.size() - q, static_cast<std::size_t>(blockSize));
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(q),
               data.begin() + static_cast<std::ptrdiff_t>(q + n));
  }
  if (terminate) out.push_back(0);
  return out;
}

}  // namespace

Bytes Recut(const Bytes& imageData, int size) {
  return InBlocks(imageData.at(0), JoinedData(imageData), size, true);
}

// Each value must fit its width, or it spills into the next code. Codes 4, 1 and 6 in 3 bits each
// make 0x18C: byte 0x8C goes out and one bit stays held. At most 7 bits wait when a code arrives,
// so 12 more fit easily into acc.
Bytes PackCodes(int codeSize, const std::vector<Code>& codes, int blockSize, bool terminate) {
  Bytes data;
  std::uint32_t acc = 0;
  int held = 0;
  for (const Code& c : codes) {
    acc |= static_cast<std::uint32_t>(c.value) << held;
    held += c.bits;
    while (held >= 8) {
      data.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      held -= 8;
    }
  }
  if (held > 0) data.push_back(static_cast<std::uint8_t>(acc));
  return InBlocks(codeSize, data, blockSize, terminate);
}

namespace {

// The decoder's code width as codes go by.
class WidthRule {
public:
  explicit WidthRule(int codeSize) : codeSize_(codeSize), clear_(1 << codeSize) { Clear(); }
  int Width() const { return width_; }
  // Takes the code just read at Width(); false after the end code.
  bool Take(int code) {
    if (code == clear_ + 1) return false;
    if (code == clear_) {
      Clear();
    } else {
      // The first code after a clear defines no string, as there is none before it to extend. In
      // code size 2 the third code brings next_ to 8, so the fourth is read in 4 bits. Growth
      // stops at 12 bits and 4096 codes.
      if (!afterClear_ && next_ < 4096 && ++next_ >= (1 << width_) && width_ < 12) ++width_;
      afterClear_ = false;
    }
    return true;
  }

private:
  void Clear() {
    width_ = codeSize_ + 1;
    // clear_ + 1 is the end code, so strings start one further.
    next_ = clear_ + 2;
    afterClear_ = true;
  }
  int codeSize_, clear_, width_ = 0, next_ = 0;
  bool afterClear_ = true;
};

}  // namespace

std::vector<Code> ParseCodes(const Bytes& imageData) {
  const Bytes data = JoinedData(imageData);
  WidthRule rule(imageData.at(0));
  std::vector<Code> codes;
  std::size_t bit = 0;
  // Stops after the end code, which is kept in the result, or when too few bits are left for a
  // whole code.
  while (bit + static_cast<std::size_t>(rule.Width()) <= 8 * data.size()) {
    const int width = rule.Width();
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
    codes.push_back({code, width});
    if (!rule.Take(code)) break;
  }
  return codes;
}

// Values are not checked, so a test can also spell broken data; only the widths follow the rule.
std::vector<Code> WithWidths(int codeSize, const std::vector<int>& values) {
  WidthRule rule(codeSize);
  std::vector<Code> codes;
  for (int v : values) {
    codes.push_back({v, rule.Width()});
    rule.Take(v);
  }
  return codes;
}

// In code size 2, each code from 6 up is the very one being defined: the previous string plus its
// first pixel. Code 6 is thus two pixels long, 7 three, and any code - 4. The last code may
// overshoot: for 4 pixels, the codes 0, 6 and 7 spell 6. A clear code follows only when 4095 has
// been used and pixels are still wanted.
Bytes FillingData(long long pixels) {
  std::vector<int> values;
  for (long long made = 0; made < pixels;) {
    if (!values.empty()) values.push_back(4);
    values.push_back(0);
    made += 1;
    for (int code = 6; code < 4096 && made < pixels; ++code) {
      values.push_back(code);
      made += code - 4;
    }
  }
  values.push_back(5);
  return PackCodes(2, WithWidths(2, values));
}

void ExpectBothDecode(const Bytes& data, const Bytes& pixels, int width, int height, int bits,
                      bool interlaced, const std::string& what) {
  Bytes theirs;
  std::string error;
  ASSERT_TRUE(lzwcheck::GiflibDecode(data, width, height, bits, interlaced, theirs, error))
      << what << ": " << error;
  EXPECT_EQ(theirs, pixels) << what;
  Bytes bytes = data;
  // A trailer byte behind the data shows whether our decoder stops right after the image data: the
  // position checked below must not include it.
  bytes.push_back(0x3B);
  TMemoryStream stream(bytes);
  Bytes ours(pixels.size());
  std::vector<std::string> warnings;
  DecodeData(stream, ours.data(), width, height, interlaced, 0,
             [&](Byte, const std::string& m) { warnings.push_back(m); });
  EXPECT_EQ(ours, pixels) << what;
  EXPECT_TRUE(warnings.empty()) << what;
  EXPECT_EQ(stream.Position(), static_cast<Int64>(data.size())) << what;
}

// Has to run before the first Store or Fetch, as it also gives the table the 8009 cells the
// probing counts on. A cell holds the key in its upper 20 bits and the code in the lower 12.
void PlainTable::Reset() { cells_.assign(8009, 0xFFFFFFFFu); }

namespace {
std::uint32_t FirstCell(std::uint32_t key) { return (key ^ (key >> 4)) % 8009; }
// Doubling 0 would stay at 0, so that cell goes on to 8008 instead.
std::uint32_t NextCell(std::uint32_t h) { return h == 0 ? 8008 : 2 * h % 8009; }
// Key 0xFFFFF would look empty. PlainLZW stays below it: its largest code is 4094, which makes
// 0xFFEFF the largest key.
bool Empty(std::uint32_t cell) { return (cell & 0xFFFFF000u) == 0xFFFFF000u; }
}  // namespace

// Does not look for an equal key, so the caller fetches first. Returns false if the probes meet no
// free cell.
bool PlainTable::Store(std::uint32_t key, int code) {
  std::uint32_t h = FirstCell(key);
  for (int probes = 0; probes < 8009; ++probes, h = NextCell(h))
    if (Empty(cells_[h])) {
      cells_[h] = (key << 12) + (static_cast<std::uint32_t>(code) & 0xFFF);
      return true;
    }
  return false;
}

// Follows the same probes as Store, so the first empty cell proves the key absent; this holds
// because cells are emptied only all at once.
int PlainTable::Fetch(std::uint32_t key) const {
  std::uint32_t h = FirstCell(key);
  for (int probes = 0; probes < 8009; ++probes, h = NextCell(h)) {
    if ((cells_[h] >> 12) == key) return static_cast<int>(cells_[h] & 0xFFF);
    if (Empty(cells_[h])) return -1;
  }
  return -1;
}

// Extends prefix while the table knows the longer string, and otherwise emits it and stores the
// new string under next. A picture without pixels gets just the end code: 2, 1, 5, 0 in code size
// 2.
Bytes PlainLZW(const Bytes& pixels, int width, int height, int codeSize, bool interlaced, int colors) {
  codeSize = std::max(codeSize, 2);
  const int clear = 1 << codeSize, end = clear + 1;
  int bits = codeSize + 1, next = clear + 2;
  Bytes data;
  std::uint32_t acc = 0;
  int held = 0;
  auto emit = [&](int code) {
    acc |= static_cast<std::uint32_t>(code) << held;
    for (held += bits; held >= 8; held -= 8, acc >>= 8) data.push_back(static_cast<std::uint8_t>(acc));
    // The width is judged before the caller stores the new string. In code size 2 next is 8 when
    // the third code after a clear goes out, so the fourth has 4 bits, just as WidthRule reads it.
    if (code == clear) bits = codeSize + 1;
    else if (next > (1 << bits) - 1 && bits < 12) ++bits;
  };
  PlainTable table;
  auto emitClear = [&] {
    emit(clear);
    table.Reset();
    next = clear + 2;
  };
  std::vector<std::size_t> order;
  const std::vector<int> rows = interlaced ? InterlacedRows(height) : [height] {
    std::vector<int> all(static_cast<std::size_t>(std::max(height, 0)));
    for (int y = 0; y < height; ++y) all[static_cast<std::size_t>(y)] = y;
    return all;
  }();
  for (int y : rows)
    for (int x = 0; x < width; ++x) order.push_back(static_cast<std::size_t>(y) * width + x);
  if (!order.empty() && !pixels.empty()) {
    emitClear();
    int prefix = -1;
    for (std::size_t i : order) {
      const int c = pixels[i];
      // A pixel outside the colours ends the data at once: bits still held are dropped, and
      // neither end code nor terminating zero is written.
      if (c >= colors) return InBlocks(codeSize, data, 255, false);
      if (prefix < 0) {
        prefix = c;
        continue;
      }
      const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) + static_cast<std::uint32_t>(c);
      const int code = table.Fetch(key);
      if (code >= 0) {
        prefix = code;
        continue;
      }
      emit(prefix);
      prefix = c;
      // When the codes or cells run out, the new string is not stored. prefix already holds the
      // current pixel, which becomes the first code after the clear.
      if (next >= 4095 || !table.Store(key, next)) emitClear();
      else ++next;
    }
    emit(prefix);
  }
  emit(end);
  if (held > 0) data.push_back(static_cast<std::uint8_t>(acc));
  return InBlocks(codeSize, data, 255, true);
}

// Masks the raw generator output instead of using a distribution, so a seed gives the same pixels
// with every standard library.
Bytes RandomPixels(int count, int bits, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes pixels(static_cast<std::size_t>(count));
  for (auto& p : pixels) p = static_cast<std::uint8_t>(random() & ((1u << bits) - 1));
  return pixels;
}

// maxRun must be at least 1. Neighbouring runs may draw the same value and join into a longer one;
// the last run is cut at count.
Bytes RunPixels(int count, int bits, int maxRun, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes pixels;
  pixels.reserve(static_cast<std::size_t>(count));
  while (static_cast<int>(pixels.size()) < count) {
    const auto value = static_cast<std::uint8_t>(random() & ((1u << bits) - 1));
    const int run = 1 + static_cast<int>(random() % static_cast<unsigned>(maxRun));
    for (int i = 0; i < run && static_cast<int>(pixels.size()) < count; ++i) pixels.push_back(value);
  }
  return pixels;
}

// Diagonal bands three pixels wide, raised by one at scattered points: (0, 0) gives 1 and (4, 2)
// gives 2 with 2 bits.
Bytes GradientPixels(int width, int height, int bits) {
  Bytes pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const int colors = 1 << bits;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(((x + y) / 3 + ((x * 7 + y * 3) % 5 == 0)) % colors);
  return pixels;
}

}  // namespace lzwcheck
