// Converting videos that FFmpeg makes into GIF images, checked against
// FFmpeg's own decoding of the same frames.
#include "avi_support.h"

#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"

namespace avitest {
namespace {

// Gives each test a folder of its own, which goes with its videos when the test ends, and a way to
// make small videos whose content is known from FFmpeg.
class ConversionTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test's body from running.
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "FFmpeg's programs are not installed";
  }
  // A test picture of 12 frames at 15 per second, coded as asked.
  std::string MakeVideo(const std::string& name, const std::string& codec, int frames = 12) {
    const std::string path = dir / name;
    int status = 0;
    // The codec text goes in unquoted because it holds several options, while the path is quoted.
    // With -y a second video of the same name replaces the first, which the loops over codecs
    // need.
    Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=80x60:rate=15 -frames:v " + std::to_string(frames) + " " +
            codec + " " + Quote(path),
        &status);
    // ASSERT_EQ would not compile here, as it returns nothing from a function that must return a
    // string.
    EXPECT_EQ(status, 0) << codec;
    return path;
  }
  TempDir dir;
};

struct Codec {
  const char* name;
  const char* options;
  double closeness;  // mean difference per component allowed against FFmpeg's frames
};

TEST_F(ConversionTest, EveryCodecConvertsAllFramesCloseToFFmpegsDecoding) {
  // Palettised video has at most 256 colours, which a GIF frame's table can hold, so its limit is
  // 0. The others may go through colour reduction and get some room.
  const Codec codecs[] = {
      {"raw 24-bit", "-c:v rawvideo -pix_fmt bgr24", 3.0},
      {"palettised 8-bit", "-c:v rawvideo -pix_fmt pal8", 0.0},
      {"MJPEG", "-c:v mjpeg -q:v 3", 4.0},
      // B-frames: the decoder hands frames out later than it takes them.
      {"MPEG-4 Part 2", "-c:v mpeg4 -q:v 3 -bf 2", 4.0},
  };
  for (const Codec& codec : codecs) {
    SCOPED_TRACE(codec.name);
    const std::string video = MakeVideo("video.avi", codec.options);
    const std::vector<Rgb> expected = FFmpegFrames(video);
    // Also guards the indexing of expected below; a failure here ends the test for the remaining
    // codecs too.
    ASSERT_EQ(expected.size(), 12u);
    std::vector<Integer> positions;
    Integer converted = 0, first = -1, last = -1;
    TAviConversionEvents events;
    // The second value is one past the last position, so 12 frames from 0 report 0 and 12.
    events.Begin = [&](Integer a, Integer b) { first = a, last = b; };
    events.BeforeFrame = [&](Integer p) { positions.push_back(p); };
    events.Converted = [&](TBitmap& frame) {
      EXPECT_EQ(frame.GetWidth(), 80);
      ++converted;
    };
    std::unique_ptr<TGIFImage> image = ConvertAviToGifImage(video, events);
    ASSERT_EQ(image->Images->Count(), 12);
    EXPECT_EQ(image->GetWidth(), 80);
    EXPECT_EQ(image->GetHeight(), 60);
    EXPECT_EQ(image->ReductionMethod, rdOctreeSystem);
    EXPECT_EQ(image->DitherKind, dtFloydSteinberg);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 12);
    EXPECT_EQ(converted, 12);
    ASSERT_EQ(positions.size(), 12u);
    for (Integer i = 0; i < 12; ++i) {
      EXPECT_EQ(positions[size_t(i)], i);
      TGIFSubImage& frame = *image->Images->FrameAt(i);
      // One frame at 15 per second lasts 100 / 15 = 6.67 hundredths, rounded to 7.
      EXPECT_EQ(FrameDelay(frame), 7) << "frame " << i;
      EXPECT_LE(MeanDifference(FrameRgb(frame), expected[size_t(i)]), codec.closeness) << "frame " << i;
    }
    // Each frame is nearest to FFmpeg's frame of its own position.
    for (Integer i = 0; i < 12; ++i) {
      const Rgb frame = FrameRgb(*image->Images->FrameAt(i));
      // Neighbouring frames of the test picture are much alike, so frames shifted by one could
      // still keep within the closeness limit. Looking for the nearest one catches such a shift;
      // on a tie the earlier frame stays.
      size_t nearest = 0;
      for (size_t j = 1; j < expected.size(); ++j)
        if (MeanDifference(frame, expected[j]) < MeanDifference(frame, expected[nearest])) nearest = j;
      EXPECT_EQ(nearest, size_t(i));
    }
  }
}

TEST_F(ConversionTest, TheFirstFrameLoopsEndlesslyAndEveryFrameHasItsOwnDelay) {
  std::unique_ptr<TGIFImage> image = ConvertAviToGifImage(MakeVideo("v.avi", "-c:v mjpeg", 3));
  ASSERT_EQ(image->Images->Count(), 3);
  for (Integer i = 0; i < 3; ++i) {
    TGIFSubImage& frame = *image->Images->FrameAt(i);
    TGIFExtensionList& list = *frame.ExtensionList;
    // The first frame carries the loop extension and then its graphic control extension; later
    // frames carry the control extension alone.
    ASSERT_EQ(list.GetCount(), i == 0 ? 2 : 1) << "frame " << i;
    if (i == 0) {
      auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(list.GetExtension(0));
      ASSERT_NE(loop, nullptr);
      // A loop count of 0 means repeat without end.
      EXPECT_EQ(loop->LoopCount, 0);
    }
    // The last entry is index 1 on the first frame and index 0 on the others.
    auto* control = dynamic_cast<TGIFGraphicControlExtension*>(list.GetExtension(list.GetCount() - 1));
    ASSERT_NE(control, nullptr);
    // The frame's own pointer must lead to the very object in its list, not to an equal one.
    EXPECT_EQ(frame.ControlExtension, control);
    EXPECT_EQ(control->QueryDisposal(), 0);
    EXPECT_FALSE(control->QueryTransparentFlag());
  }
}

// The delay is 100 * scale / rate, with a half going up. For the overflowing case, 4e11 is 8192 *
// 5^11, and 5^11 leaves 5 when divided by 8, so the low 16 bits are 8192 * 5 = 40960.
TEST(AviFrameDelay, OneSampleInHundredthsRoundedHalfUp) {
  struct Case {
    DWORD scale, rate;
    Word delay;
  } cases[] = {
      {1, 15, 7},        // 6.67
      {1, 25, 4},        // exactly 4
      {1, 200, 1},       // 0.5 goes up
      {1, 300, 0},       // 0.33
      {1001, 30000, 3},  // 3.34
      {40000, 1000000, 4},
      {4000000000u, 1, 40960},  // 4e11 hundredths: the low 16 bits
      {250, 0, 2},       // no rate: scale div 100
      {99, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AviFrameDelay(c.scale, c.rate), c.delay) << c.scale << "/" << c.rate;
}

TEST_F(ConversionTest, TheFilesOwnStreamHeaderGivesTheDelay) {
  const Bytes made = Load(MakeVideo("v.avi", "-c:v rawvideo -pix_fmt bgr24", 4));
  struct Case {
    DWORD scale, rate;
    // 2/30 is the same duration as 1/15 and must give the same 7, while 3/100 is exactly 3. A rate
    // of 0 falls back to scale div 100, so 250 gives 2.
    Word delay;
  } cases[] = {{1, 15, 7}, {2, 30, 7}, {3, 100, 3}, {250, 0, 2}};
  for (const Case& c : cases) {
    // Each case patches a new copy of the same video, so only the header's timing differs between
    // them.
    Bytes file = made;
    PatchStreamHeader(file, c.scale, c.rate, 0, 4);
    Store(dir / "patched.avi", file);
    std::unique_ptr<TGIFImage> image = ConvertAviToGifImage(dir / "patched.avi");
    ASSERT_EQ(image->Images->Count(), 4) << c.scale << "/" << c.rate;
    for (Integer i = 0; i < 4; ++i) EXPECT_EQ(FrameDelay(*image->Images->FrameAt(i)), c.delay);
  }
}

TEST_F(ConversionTest, AStreamThatStartsLaterConvertsAllItsFrames) {
  const std::string video = MakeVideo("v.avi", "-c:v rawvideo -pix_fmt bgr24", 6);
  // Decoded before the patch, so that the reference does not depend on how FFmpeg treats a later
  // start.
  const std::vector<Rgb> expected = FFmpegFrames(video);
  Bytes file = Load(video);
  // Start 2 and length 6 make the positions run from 2 to 7, with 8 as the end reported to Begin.
  PatchStreamHeader(file, 1, 15, 2, 6);
  Store(dir / "later.avi", file);
  std::vector<Integer> positions;
  Integer first = -1, last = -1;
  TAviConversionEvents events;
  events.Begin = [&](Integer a, Integer b) { first = a, last = b; };
  events.BeforeFrame = [&](Integer p) { positions.push_back(p); };
  std::unique_ptr<TGIFImage> image = ConvertAviToGifImage(dir / "later.avi", events);
  ASSERT_EQ(image->Images->Count(), 6);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 8);
  EXPECT_EQ(positions, (std::vector<Integer>{2, 3, 4, 5, 6, 7}));
  ASSERT_EQ(expected.size(), 6u);
  // The start moves the positions but not the samples: image frame 0 is position 2 and still shows
  // the first picture.
  for (Integer i = 0; i < 6; ++i)
    EXPECT_LE(MeanDifference(FrameRgb(*image->Images->FrameAt(i)), expected[size_t(i)]), 3.0) << i;
}

TEST_F(ConversionTest, AStreamWithoutFramesIsRefused) {
  Bytes file = Load(MakeVideo("v.avi", "-c:v mjpeg", 2));
  // The two samples stay in the file; a length of 0 in the header is enough for the refusal.
  PatchStreamHeader(file, 1, 15, 0, 0);
  Store(dir / "empty.avi", file);
  EXPECT_EQ(MessageOf([&] { ConvertAviToGifImage(dir / "empty.avi"); }), avimsg::NoFrames);
}

TEST_F(ConversionTest, TheReadersFramesAreFFmpegsOwn) {
  // The layer hands out FFmpeg's pixels as bitmaps: 24 bits bottom-up for
  // decoded colour, 8 bits with the stream's palette for palettised video.
  for (const char* codec : {"-c:v mjpeg", "-c:v rawvideo -pix_fmt pal8"}) {
    SCOPED_TRACE(codec);
    const std::string video = MakeVideo("v.avi", codec, 4);
    const std::vector<Rgb> expected = FFmpegFrames(video);
    std::unique_ptr<TAviFile> file = TAviFile::OpenRead(video);
    ASSERT_NE(file, nullptr);
    TAviStream* stream = file->GetStream(streamtypeVIDEO, 0);
    ASSERT_NE(stream, nullptr);
    // The index counts streams of the given type, and the file has a single video stream.
    EXPECT_EQ(file->GetStream(streamtypeVIDEO, 1), nullptr);
    AVISTREAMINFOA info;
    ASSERT_TRUE(stream->Info(info));
    EXPECT_EQ(info.dwScale, 1u);
    EXPECT_EQ(info.dwRate, 15u);
    EXPECT_EQ(info.dwLength, 4u);
    ASSERT_TRUE(stream->BeginStreaming());
    std::unique_ptr<TAviFrameReader> frames = stream->GetFrameOpen();
    ASSERT_NE(frames, nullptr);
    // Backwards too: the reader starts over.
    for (Integer p : {0, 1, 2, 3, 1}) {
      // The pointer leads to one block: the header, then the colour table if there is one, then
      // the pixels.
      const BITMAPINFOHEADER* frame = frames->GetFrame(p);
      ASSERT_NE(frame, nullptr) << p;
      const bool palettised = std::string(codec).find("pal8") != std::string::npos;
      EXPECT_EQ(frame->biBitCount, palettised ? 8 : 24);
      EXPECT_EQ(frame->biWidth, 80);
      EXPECT_EQ(frame->biHeight, 60);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame);
      const std::uint8_t* colors = bytes + 40;
      // The header takes 40 bytes, and a palette of 256 entries of 4 bytes another 1024 before the
      // pixels.
      const std::uint8_t* bits = bytes + 40 + (palettised ? 1024 : 0);
      // Rows are padded to multiples of 4 bytes; 80 and 3 * 80 = 240 already are, so no padding is
      // added.
      const int stride = palettised ? 80 : 240;
      Rgb rgb{80, 60, {}};
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
          // The rows are stored bottom-up, so the top row, y = 0, is stored row 59.
          const std::uint8_t* row = bits + (59 - y) * stride;
          // Palette entries and 24-bit pixels both begin with blue, green, red, so one pointer
          // serves both kinds.
          const std::uint8_t* bgr = palettised ? colors + 4 * row[x] : row + 3 * x;
          rgb.pixels.insert(rgb.pixels.end(), {bgr[2], bgr[1], bgr[0]});
        }
      // Palettised pixels must match exactly; decoded colour may differ by 1 per component on
      // average.
      EXPECT_LE(MeanDifference(rgb, expected[size_t(p)]), palettised ? 0.0 : 1.0) << p;
    }
    // Four samples from 0 end at position 3, so 4 is the first one outside.
    EXPECT_EQ(frames->GetFrame(4), nullptr) << "beyond the stream";
  }
}

}  // namespace
}  // namespace avitest
