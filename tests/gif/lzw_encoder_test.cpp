// The LZW coder: byte-exact cases, its string table, and its output in
// giflib and in our decoder.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "gif/GIFDecoder.h"
#include "gif/GIFEncoder.h"
#include "gif/GIFErrors.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "lzw_support.h"
#include "SharedData.h"

using lzwcheck::Bytes;

namespace {

Bytes EncodeLZW(const Bytes& pixels, Integer width, Integer height, Integer codeSize,
                bool interlaced = false, Integer colors = 0) {
  TMemoryStream out;
  TLZWEncoder coder;
  coder.EncodeImage(out, codeSize, width, height, interlaced, pixels.data(),
                    colors ? colors : 1 << codeSize);
  return out.Bytes();
}

// Positions of the clear codes in the code sequence.
std::vector<std::size_t> ClearCodes(const Bytes& data) {
  const auto codes = lzwcheck::ParseCodes(data);
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i].value == 1 << data[0]) at.push_back(i);
  return at;
}

// Cells on the probe cycle that runs through cell 1 (the powers of 2).
std::vector<bool> CycleOfOne() {
  std::vector<bool> on(THashTable::CellCount, false);
  for (Integer h = 1; !on[h]; h = ProbeNext(h)) on[h] = true;
  return on;
}

// Whether a key's probe sequence starts on the cycle through 1, or on the
// other one (cell 0 is on neither).
bool StartsOnCycleOfOne(Cardinal key) {
  static const auto cycle = CycleOfOne();
  return cycle[FirstProbeCell(key)];
}
bool StartsOnOtherCycle(Cardinal key) { return FirstProbeCell(key) != 0 && !StartsOnCycleOfOne(key); }

// Four-colour pixels whose strings, as the coder makes them, have keys that
// `chosen` accepts, `count` of them, then 3000 ordinary pixels: with keys
// that all start on one probe cycle, that cycle fills up. The coder's string
// table is followed here as a trie; `keys` receives the keys of the strings.
Bytes CycleFillingPixels(const std::function<bool(Cardinal)>& chosen, int count,
                         std::vector<Cardinal>* keys = nullptr) {
  std::vector<Bytes> strings = {{0}, {1}, {2}, {3}, {}, {}};
  std::deque<std::pair<int, int>> open[4];  // edges of chosen keys, per first value
  auto addEdges = [&](int code) {
    for (int c = 0; c < 4; ++c) {
      if (chosen(HashKey(code, c))) open[strings[static_cast<std::size_t>(code)][0]].push_back({code, c});
    }
  };
  for (int literal = 0; literal < 4; ++literal) addEdges(literal);
  Bytes pixels = {0};
  int current = 0;  // the literal the coder's next string starts with
  for (int stored = 0; stored < count; ++stored) {
    EXPECT_FALSE(open[current].empty()) << stored;
    if (open[current].empty()) break;
    const auto [code, c] = open[current].front();
    open[current].pop_front();
    if (keys) keys->push_back(HashKey(code, c));
    const Bytes& path = strings[static_cast<std::size_t>(code)];
    pixels.insert(pixels.end(), path.begin() + 1, path.end());
    pixels.push_back(static_cast<Byte>(c));
    Bytes longer = path;
    longer.push_back(static_cast<Byte>(c));
    strings.push_back(longer);
    addEdges(static_cast<int>(strings.size()) - 1);
    current = c;
  }
  // Ordinary pixels: about every second new string starts on the full cycle.
  const Bytes tail = lzwcheck::RandomPixels(3000, 2, 3);
  pixels.insert(pixels.end(), tail.begin(), tail.end());
  return pixels;
}

// The coder's image data, also when it raises "Color not in color table":
// then what it wrote before, and `raised` is set.
Bytes EncodeCaught(const Bytes& pixels, Integer width, Integer height, Integer codeSize, bool interlaced,
                   Integer colors, bool& raised) {
  TMemoryStream out;
  TLZWEncoder coder;
  raised = false;
  try {
    coder.EncodeImage(out, codeSize, width, height, interlaced, pixels.data(), colors);
  } catch (const GIFException&) {
    raised = true;
  }
  return out.Bytes();
}

// The coder writes what the plain coder writes.
void ExpectPlainBytes(const Bytes& pixels, int width, int height, int codeSize, bool interlaced, int colors,
                      const std::string& what) {
  bool raised = false;
  const Bytes ours = EncodeCaught(pixels, width, height, codeSize, interlaced, colors, raised);
  const auto end = pixels.begin() + static_cast<std::ptrdiff_t>(width) * height;
  const bool outside = std::any_of(pixels.begin(), end, [colors](Byte p) { return p >= colors; });
  EXPECT_EQ(raised, outside) << what;
  EXPECT_EQ(ours, lzwcheck::PlainLZW(pixels, width, height, codeSize, interlaced, colors)) << what;
}

}  // namespace

TEST(LZWEncoder, WritesTheByteExactExamples) {
  struct Case {
    Bytes pixels;
    Bytes data;
  };
  const Case cases[] = {
      // clear 4, 3, end 5, all 3 bits
      {{3}, {0x02, 0x02, 0x5C, 0x01, 0x00}},
      // clear, 1, 6 (the string 1 1), 1 at 3 bits; the end code at 4 bits
      {{1, 1, 1, 1}, {0x02, 0x02, 0x8C, 0x53, 0x00}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EncodeLZW(c.pixels, static_cast<Integer>(c.pixels.size()), 1, 2), c.data);
}

TEST(LZWEncoder, ProbeSequenceAndEmptyTable) {
  EXPECT_EQ(FirstProbeCell(0), 0);
  EXPECT_EQ(FirstProbeCell(0x12345), (0x12345 ^ 0x1234) % 8009);
  const std::pair<Integer, Integer> steps[] = {{0, 8008}, {8008, 8007}, {4005, 1}, {1, 2}, {4004, 8008}};
  for (auto [from, to] : steps) EXPECT_EQ(ProbeNext(from), to) << from;
  // The sequence from a cell runs through only 4004 cells.
  const auto cycle = CycleOfOne();
  EXPECT_EQ(std::count(cycle.begin(), cycle.end(), true), 4004);

  THashTable table;
  for (Cardinal key = 0; key < (1u << 20); key += 97) ASSERT_EQ(table.Fetch(key), -1) << key;
  EXPECT_TRUE(table.Store(HashKey(300, 7), 4000));
  EXPECT_EQ(table.Fetch(HashKey(300, 7)), 4000);
  EXPECT_EQ(table.Fetch(HashKey(7, 300)), -1);
  table.Reset();
  EXPECT_EQ(table.Fetch(HashKey(300, 7)), -1);
}

TEST(LZWEncoder, AFullProbeCycleEndsTheSearch) {
  // Fill every cell of the cycle through 1: a search that starts there
  // finds no empty cell and must still end.
  const auto cycle = CycleOfOne();
  THashTable table;
  std::vector<Cardinal> stored;
  for (Cardinal key = 0; stored.size() < 4004; ++key)
    if (cycle[FirstProbeCell(key)]) {
      ASSERT_TRUE(table.Store(key, static_cast<Integer>(stored.size() % 4096)));
      stored.push_back(key);
    }
  Cardinal missing = stored.back() + 1;
  while (!cycle[FirstProbeCell(missing)]) ++missing;
  EXPECT_EQ(table.Fetch(missing), -1);
  EXPECT_FALSE(table.Store(missing, 1));
  for (std::size_t i = 0; i < stored.size(); i += 50)
    EXPECT_EQ(table.Fetch(stored[i]), static_cast<Integer>(i % 4096));
  // Keys that start on the other cycle still find room.
  Cardinal other = 0;
  while (cycle[FirstProbeCell(other)] || FirstProbeCell(other) == 0) ++other;
  EXPECT_TRUE(table.Store(other, 9));
  EXPECT_EQ(table.Fetch(other), 9);
}

TEST(LZWEncoder, PixelsThatFillAProbeCycleGetAClearCodeInsteadOfAHang) {
  const Bytes pixels = CycleFillingPixels(StartsOnCycleOfOne, 4004);
  const int width = static_cast<int>(pixels.size());

  const Bytes data = EncodeLZW(pixels, width, 1, 2);
  // The second clear code comes long before code 4095 was needed.
  const auto clears = ClearCodes(data);
  ASSERT_GE(clears.size(), 2u);
  EXPECT_LT(clears[1] - clears[0], 4095u - 6u);
  lzwcheck::ExpectBothDecode(data, pixels, width, 1, 2, false, "cycle");
}

TEST(LZWEncoder, LongVariedDataReachesTwelveBitsAndStartsANewTableBeforeCode4095) {
  const int width = 400, height = 300;
  const Bytes pixels = lzwcheck::RandomPixels(width * height, 8, 11);
  const Bytes data = EncodeLZW(pixels, width, height, 8);
  const auto codes = lzwcheck::ParseCodes(data);
  const auto clears = ClearCodes(data);
  ASSERT_GE(clears.size(), 3u);
  // After a clear code: one code without a new entry, then one new entry
  // per code for 258 .. 4094.
  EXPECT_EQ(clears[1] - clears[0] - 1, 1u + (4094u - 258u + 1u));
  EXPECT_EQ(codes[clears[1] - 1].bits, 12);
  EXPECT_EQ(codes[clears[1]].bits, 12);
  EXPECT_EQ(codes[clears[1] + 1].bits, 9);
  lzwcheck::ExpectBothDecode(data, pixels, width, height, 8, false, "random 8 bits");
}

TEST(LZWEncoder, GiflibAndOurDecoderReadItsOutput) {
  struct Shape {
    int width, height;
  };
  const Shape shapes[] = {{1, 1}, {2, 3}, {13, 7}, {64, 40}, {333, 101}};
  for (int bits = 1; bits <= 8; ++bits)
    for (const Shape& s : shapes)
      for (int pattern = 0; pattern < 3; ++pattern)
        for (bool interlaced : {false, true}) {
          const int count = s.width * s.height;
          const Bytes pixels = pattern == 0   ? lzwcheck::RandomPixels(count, bits, count)
                               : pattern == 1 ? lzwcheck::RunPixels(count, bits, 30, count)
                                              : lzwcheck::GradientPixels(s.width, s.height, bits);
          const Bytes data =
              EncodeLZW(pixels, s.width, s.height, std::max(bits, 2), interlaced, 1 << bits);
          lzwcheck::ExpectBothDecode(data, pixels, s.width, s.height, bits, interlaced,
                           std::to_string(bits) + " bits " + std::to_string(s.width) + "x" +
                               std::to_string(s.height) + " pattern " + std::to_string(pattern) +
                               (interlaced ? " interlaced" : ""));
        }
}

TEST(LZWEncoder, OutputIsNoLargerThanGiflibs) {
  // The same hashed LZW with the same clear point: within 1 % of giflib.
  const int width = 320, height = 240;
  for (int bits : {2, 4, 8})
    for (int pattern = 0; pattern < 3; ++pattern) {
      const Bytes pixels = pattern == 0   ? lzwcheck::RandomPixels(width * height, bits, 1)
                           : pattern == 1 ? lzwcheck::RunPixels(width * height, bits, 20, 2)
                                          : lzwcheck::GradientPixels(width, height, bits);
      const double ours = static_cast<double>(EncodeLZW(pixels, width, height, bits).size());
      const double theirs =
          static_cast<double>(lzwcheck::GiflibEncode(pixels, width, height, bits, false).size());
      EXPECT_LE(ours, theirs * 1.01) << bits << " bits, pattern " << pattern;
    }
}

TEST(LZWEncoder, LongRunsGiveGiflibsBytes) {
  // Runs of one value are matched a whole run string at a time; the codes
  // must be those of the pixel-by-pixel coder, which giflib shares.
  struct Case {
    const char* what;
    int width, height, bits, maxRun;
    bool interlaced;
  };
  const Case cases[] = {
      {"short runs, 2 bits", 97, 61, 2, 6, false},
      {"runs of up to 40, 4 bits", 200, 150, 4, 40, false},
      {"runs of up to 700, 8 bits", 640, 120, 8, 700, false},
      {"runs longer than a row, interlaced", 90, 77, 8, 400, true},
      {"one value, many table clears", 640, 480, 8, 0, false},
      {"one value, 1 bit, interlaced", 33, 45, 1, 0, true},
      // Run strings of one value up to the last code, then a clear code.
      {"one value, long enough to fill the table", 4000, 2000, 8, 0, false},
  };
  for (const Case& c : cases) {
    const int count = c.width * c.height;
    const Bytes pixels = c.maxRun > 0 ? lzwcheck::RunPixels(count, c.bits, c.maxRun, 7)
                                      : Bytes(static_cast<std::size_t>(count), 1);
    EXPECT_EQ(EncodeLZW(pixels, c.width, c.height, std::max(c.bits, 2), c.interlaced, 1 << c.bits),
              lzwcheck::GiflibEncode(pixels, c.width, c.height, c.bits, c.interlaced))
        << c.what;
  }
  // Runs that follow varied pixels, so run strings and others interleave.
  Bytes mixed;
  for (int i = 0; mixed.size() < 300000; ++i) {
    const Bytes noise = lzwcheck::RandomPixels(i % 50, 8, static_cast<std::uint32_t>(i));
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    mixed.insert(mixed.end(), static_cast<std::size_t>((i * 37) % 900), static_cast<Byte>(i % 3));
  }
  const int width = 500, height = static_cast<int>(mixed.size() / 500);
  mixed.resize(static_cast<std::size_t>(width) * height);
  EXPECT_EQ(EncodeLZW(mixed, width, height, 8), lzwcheck::GiflibEncode(mixed, width, height, 8, false));
}

TEST(LZWEncoder, TheStringTableAnswersAsThePlainTable) {
  // Stores and look-ups in turn on both tables; each store must succeed or
  // fail alike, and every key stored so far (and some never stored) must
  // be found alike.
  std::vector<Cardinal> zeroKeys;
  for (Cardinal key = 0; key < (1u << 20); ++key)
    if (FirstProbeCell(key) == 0) zeroKeys.push_back(key);
  ASSERT_GT(zeroKeys.size(), 100u);
  auto keysWhere = [](const std::function<bool(Cardinal)>& accept, std::size_t count, Cardinal from) {
    std::vector<Cardinal> keys;
    for (Cardinal key = from; keys.size() < count && key < (1u << 20); key += 7)
      if (accept(key)) keys.push_back(key);
    return keys;
  };
  std::mt19937 random(5);
  std::vector<Cardinal> randomKeys(8100);
  for (Cardinal& key : randomKeys) key = random() % 0xFFEFFu;
  std::vector<Cardinal> zeroThenOne = zeroKeys;
  const auto one = keysWhere(StartsOnCycleOfOne, 4100, 3);
  zeroThenOne.insert(zeroThenOne.begin() + 3, one.begin(), one.end());
  std::vector<Cardinal> twice = keysWhere(StartsOnOtherCycle, 2100, 11);
  twice.insert(twice.end(), twice.begin(), twice.end());
  struct Case {
    const char* what;
    std::vector<Cardinal> keys;
  };
  const Case cases[] = {
      {"random keys, more than the cells", randomKeys},
      {"keys on the cycle through 1, past full", keysWhere(StartsOnCycleOfOne, 4100, 0)},
      {"keys on the other cycle, past full", keysWhere(StartsOnOtherCycle, 4100, 1)},
      {"keys of cell 0 around the cycle they lead into", zeroThenOne},
      {"every key stored twice", twice},
  };
  for (const Case& c : cases) {
    THashTable table;
    lzwcheck::PlainTable plain;
    std::size_t failed = 0;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      const Integer code = static_cast<Integer>(i % 4096);
      const bool stored = plain.Store(c.keys[i], code);
      ASSERT_EQ(table.Store(c.keys[i], code), stored) << c.what << ", key " << i;
      failed += stored ? 0 : 1;
      if (i % 97 == 0 || i + 1 == c.keys.size())
        for (std::size_t j = 0; j <= i; j += 1 + j % 5) {
          ASSERT_EQ(table.Fetch(c.keys[j]), plain.Fetch(c.keys[j])) << c.what << ", key " << j;
          ASSERT_EQ(table.Fetch(c.keys[j] ^ 0x40000), plain.Fetch(c.keys[j] ^ 0x40000)) << c.what;
        }
    }
    // Every case but the doubled one reaches a full cycle.
    if (c.keys != twice) {
      EXPECT_GT(failed, 0u) << c.what;
    }
    table.Reset();
    for (std::size_t j = 0; j < c.keys.size(); j += 13) EXPECT_EQ(table.Fetch(c.keys[j]), -1) << c.what;
  }
}

TEST(LZWEncoder, WritesThePlainCodersBytes) {
  struct Case {
    const char* what;
    Bytes pixels;
    int width, height, codeSize;
    bool interlaced;
    int colors;
  };
  Bytes outsideLate = lzwcheck::RandomPixels(90000, 4, 8);
  outsideLate[70001] = 16;
  Bytes noise200 = lzwcheck::RandomPixels(200 * 200, 8, 6);
  for (Byte& p : noise200) p = static_cast<Byte>(p % 200);
  const Case cases[] = {
      {"noise, 2 colours", lzwcheck::RandomPixels(300 * 200, 1, 1), 300, 200, 2, false, 2},
      {"noise, 2 colours, code size 1", lzwcheck::RandomPixels(99 * 51, 1, 2), 99, 51, 1, false, 2},
      {"noise, 16 colours", lzwcheck::RandomPixels(320 * 240, 4, 3), 320, 240, 4, false, 16},
      {"noise, 256 colours", lzwcheck::RandomPixels(640 * 480, 8, 4), 640, 480, 8, false, 256},
      {"noise, 256 colours, interlaced", lzwcheck::RandomPixels(333 * 101, 8, 5), 333, 101, 8, true, 256},
      {"noise of 200 colours", noise200, 200, 200, 8, false, 200},
      {"long runs", lzwcheck::RunPixels(640 * 480, 8, 700, 7), 640, 480, 8, false, 256},
      {"long runs, interlaced", lzwcheck::RunPixels(90 * 377, 8, 400, 8), 90, 377, 8, true, 256},
      {"short runs, 4 colours", lzwcheck::RunPixels(500 * 300, 2, 6, 9), 500, 300, 2, false, 4},
      {"one value", Bytes(640 * 480, 3), 640, 480, 8, false, 256},
      {"gradient, 7 bits", lzwcheck::GradientPixels(640, 200, 7), 640, 200, 7, false, 128},
      {"one pixel", {3}, 1, 1, 2, false, 4},
      {"one column, interlaced", lzwcheck::RandomPixels(77, 2, 10), 1, 77, 2, true, 4},
      {"a pixel outside the colours first", {5, 1, 2}, 3, 1, 2, false, 4},
      {"a pixel outside the colours late", outsideLate, 300, 300, 4, false, 16},
      {"a pixel outside the colours in a later row, interlaced", outsideLate, 300, 300, 4, true, 16},
  };
  for (const Case& c : cases)
    ExpectPlainBytes(c.pixels, c.width, c.height, c.codeSize, c.interlaced, c.colors, c.what);
}

TEST(LZWEncoder, FillsAProbeCycleAsThePlainCoderDoes) {
  // Pixels whose strings all start on one probe cycle until it is full: the
  // clear code that this forces must come where the plain coder's comes.
  // Key 0 (the string 0 0) would change the trie's first steps.
  const auto zeroOrOne = [](Cardinal key) {
    return (key != 0 && FirstProbeCell(key) == 0) || StartsOnCycleOfOne(key);
  };
  std::vector<Cardinal> keys;
  const Bytes withZero = CycleFillingPixels(zeroOrOne, 4005, &keys);
  const auto startsAtZero = [](Cardinal key) { return FirstProbeCell(key) == 0; };
  EXPECT_GE(std::count_if(keys.begin(), keys.end(), startsAtZero), 2);
  struct Case {
    const char* what;
    Bytes pixels;
  };
  const Case cases[] = {
      {"the cycle through 1", CycleFillingPixels(StartsOnCycleOfOne, 4004)},
      {"the other cycle", CycleFillingPixels(StartsOnOtherCycle, 4004)},
      {"cell 0 and the cycle it leads into", withZero},
  };
  for (const Case& c : cases) {
    const int width = static_cast<int>(c.pixels.size());
    const Bytes plain = lzwcheck::PlainLZW(c.pixels, width, 1, 2, false, 4);
    const auto clears = ClearCodes(plain);
    ASSERT_GE(clears.size(), 2u) << c.what;
    EXPECT_LT(clears[1] - clears[0], 4095u - 6u) << c.what;
    EXPECT_EQ(EncodeLZW(c.pixels, width, 1, 2), plain) << c.what;
    // The same pixels as an interlaced frame, so in another order.
    const int rows = width / 61;
    ExpectPlainBytes(c.pixels, 61, rows, 2, true, 4, std::string(c.what) + ", interlaced");
  }
}

namespace {

// Codes every frame of the GIF files, and the bytes of every file taken as
// pixels, as the plain coder does; answers the number of frames coded.
std::size_t ExpectPlainBytesOfFiles(const std::vector<std::filesystem::path>& files) {
  namespace fs = std::filesystem;
  std::size_t frames = 0;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = file.filename().string();
    if (!bytes.empty()) {
      const int width = std::min<int>(static_cast<int>(bytes.size()), 317);
      const int height = static_cast<int>(bytes.size()) / width;
      ExpectPlainBytes(bytes, width, height, 8, false, 256, name + " as pixels");
      ExpectPlainBytes(bytes, width, height, 8, true, 256, name + " as interlaced pixels");
      ExpectPlainBytes(bytes, width, height, 7, false, 128, name + " as pixels, 128 colours");
    }
    if (file.extension() != ".gif") continue;
    TGIFImage image;
    image.OnWarningMessage = [](TPersistent*, Byte, const std::string&) {};
    try {
      TMemoryStream stream(bytes);
      image.LoadFromStream(stream);
    } catch (const std::exception&) {
      // A damaged file still gives the frames read before the damage.
    }
    for (Integer i = 0; i < image.Images->GetCount(); ++i) {
      const TGIFSubImage& frame = *image.Images->FrameAt(i);
      if (frame.ReadPixels() == nullptr || frame.Width() <= 0 || frame.Height() <= 0) continue;
      const Bytes pixels(frame.ReadPixels(), frame.ReadPixels() + static_cast<std::ptrdiff_t>(frame.Width()) *
                                                                  frame.Height());
      const int largest = *std::max_element(pixels.begin(), pixels.end());
      int bits = 1;
      while ((1 << bits) <= largest) ++bits;
      const std::string what = name + " frame " + std::to_string(i);
      ExpectPlainBytes(pixels, frame.Width(), frame.Height(), bits, frame.IsInterlaced(), 1 << bits, what);
      // The largest index outside the colours: the data up to it.
      if (largest > 0)
        ExpectPlainBytes(pixels, frame.Width(), frame.Height(), bits, frame.IsInterlaced(), largest,
                         what + ", largest index outside");
      ++frames;
    }
  }
  return frames;
}

}  // namespace

TEST(LZWEncoder, WritesThePlainCodersBytesForEveryKeptFile) {
  // The GIFs among the fuzz inputs and those made with the peers, and the
  // bytes of every fuzz input taken as pixels.
  namespace fs = std::filesystem;
  std::vector<fs::path> files = PeerMadeGIFs();
  const std::size_t made = files.size();
  for (const auto& item : fs::recursive_directory_iterator(fs::path(PELISKO_TEST_DATA) / "fuzz"))
    if (item.is_regular_file() && item.path().extension() != ".md") files.push_back(item.path());
  ASSERT_GT(files.size(), made) << "the fuzz inputs are missing";
  EXPECT_GT(ExpectPlainBytesOfFiles(files), made == 0 ? 10u : 60u);
}

TEST(LZWEncoder, WritesThePlainCodersBytesForEverySharedFile) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  const fs::path shared = fs::path(SharedTestData(""));
  for (const char* folder : {"conformance", "malformed"})
    if (fs::is_directory(shared / folder))
      for (const auto& item : fs::directory_iterator(shared / folder))
        if (item.path().extension() == ".gif") files.push_back(item.path());
  if (files.empty()) GTEST_SKIP() << "the shared GIF samples are absent: not found under " << shared;
  EXPECT_GT(ExpectPlainBytesOfFiles(files), 100u);
}
