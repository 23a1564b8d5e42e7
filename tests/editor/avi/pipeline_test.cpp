// Converting on the worker pool: the same image as on one thread, frames in
// stream order, failures midway, and headers that promise frames the data
// does not hold.
#include "avi_support.h"

#include <stdexcept>

#include "gif/GIFColorMap.h"
#include "gif/GIFSubImage.h"
#include "platform/classes/WorkerPool.h"

namespace avitest {
namespace {

constexpr int kWidth = 8, kHeight = 4;

// Frame k of a raw 24-bit video: a gradient over a colour of its own, rows
// bottom-up (each row of 8 pixels is 24 bytes, a multiple of 4).
Bytes RawFrame(int k) {
  Bytes bytes;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bytes.push_back(std::uint8_t(k * 37 + x * 9));  // blue
      bytes.push_back(std::uint8_t(k * 11 + y * 40));  // green
      bytes.push_back(std::uint8_t(k * 5));  // red
    }
  return bytes;
}

Bytes RawVideo(std::uint32_t length, const std::vector<Bytes>& samples) {
  return VideoFile(StreamHeader("vids", "DIB ", 1, 10, 0, length), BitmapFormat(kWidth, kHeight, 24, "", 0), samples);
}

std::vector<Bytes> RawFrames(int count) {
  std::vector<Bytes> frames;
  for (int k = 0; k < count; ++k) frames.push_back(RawFrame(k));
  return frames;
}

// What a conversion gave, frame by frame: pixels, colours and delay.
struct Converted {
  std::vector<Bytes> pixels, colors;
  std::vector<int> delays;
  std::vector<Integer> positions;  // as the progress saw them
  int cached = 0;                  // frames that kept a bitmap beside their pixels
  bool operator==(const Converted&) const = default;
};

Converted Convert(const std::string& video, unsigned workers) {
  TWorkerPool pool(workers);
  TWorkerPool::TSharedPool use(pool);
  Converted result;
  TAviConversionEvents events;
  events.BeforeFrame = [&](Integer position) { result.positions.push_back(position); };
  std::unique_ptr<TGIFImage> image = ConvertAviToGifImage(video, events);
  for (Integer i = 0; i < image->Images->Count(); ++i) {
    TGIFSubImage& frame = *image->Images->FrameAt(i);
    result.cached += frame.BitmapCached();
    result.pixels.emplace_back(frame.ReadPixels(), frame.ReadPixels() + frame.Width() * frame.Height());
    const Byte* rgb = frame.LocalTable->RGBEntries();
    result.colors.emplace_back(rgb, rgb + 3 * frame.LocalTable->UsedEntries());
    result.delays.push_back(FrameDelay(frame));
  }
  return result;
}

TEST(AviConversionSideBySide, TheSameImageOnOneThreadAndOnMany) {
  TempDir dir;
  // More frames than the pool takes at once, so that several rounds run.
  const int frames = 600;
  Store(dir / "v.avi", RawVideo(frames, RawFrames(frames)));
  const Converted alone = Convert(dir / "v.avi", 0);
  ASSERT_EQ(alone.pixels.size(), size_t(frames));
  for (unsigned workers : {2u, 5u}) {
    SCOPED_TRACE(workers);
    EXPECT_TRUE(Convert(dir / "v.avi", workers) == alone);
  }
  EXPECT_EQ(alone.cached, 0) << "a converted frame holds its pixels only";
  std::vector<Integer> positions(frames);
  for (int i = 0; i < frames; ++i) positions[size_t(i)] = i;
  EXPECT_EQ(alone.positions, positions);
  // In stream order: frame k shows frame k's red.
  std::unique_ptr<TGIFImage> image = ConvertAviToGifImage(dir / "v.avi");
  for (int k : {0, 1, 255, 256, 599}) {
    const Rgb rgb = FrameRgb(*image->Images->FrameAt(k));
    EXPECT_NEAR(rgb.pixels[0], (k * 5) % 256, 8) << k;
  }
}

TEST(AviConversionSideBySide, AFailureMidwayEndsTheConversionWithItsMessage) {
  TempDir dir;
  std::vector<Bytes> samples = RawFrames(60);
  samples[25] = Bytes(5, 1);
  Store(dir / "bad.avi", RawVideo(60, samples));
  Store(dir / "good.avi", RawVideo(60, RawFrames(60)));
  TWorkerPool pool(4);
  TWorkerPool::TSharedPool use(pool);
  EXPECT_EQ(MessageOf([&] { ConvertAviToGifImage(dir / "bad.avi"); }), avimsg::Decompress);
  // An event that raises (the user's abort, say) ends it as well.
  TAviConversionEvents events;
  events.BeforeFrame = [](Integer position) {
    if (position == 30) throw std::runtime_error("stopped");
  };
  EXPECT_EQ(MessageOf([&] { ConvertAviToGifImage(dir / "good.avi", events); }), "stopped");
  // And the pool serves the next conversion.
  EXPECT_EQ(ConvertAviToGifImage(dir / "good.avi")->Images->Count(), 60);
}

TEST(AviMissingFrames, TheFramesThereAreConvertedAndTheRestReported) {
  TempDir dir;
  struct Case {
    std::uint32_t length;
    int present;
    std::string warning;
  } cases[] = {
      {10, 3, std::string(avimsg::MissingFrames) + ": 7 of 10"},
      {1000, 1, std::string(avimsg::MissingFrames) + ": 999 of 1000"},
      {4, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Store(dir / "v.avi", RawVideo(c.length, RawFrames(c.present)));
    std::vector<std::string> warnings;
    TAviConversionEvents events;
    events.Warning = [&](TPersistent*, Byte severity, const std::string& message) {
      EXPECT_EQ(severity, gsWarning);
      warnings.push_back(message);
    };
    std::unique_ptr<TGIFImage> image = ConvertAviToGifImage(dir / "v.avi", events);
    ASSERT_EQ(image->Images->Count(), c.present);
    EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    for (int k = 0; k < c.present; ++k) EXPECT_NEAR(FrameRgb(*image->Images->FrameAt(k)).pixels[0], k * 5, 8) << k;
  }
  // A handler that raises ends the conversion, as for any warning.
  Store(dir / "v.avi", RawVideo(10, RawFrames(3)));
  TAviConversionEvents refuse;
  refuse.Warning = [](TPersistent*, Byte, const std::string&) { throw std::runtime_error("aborted"); };
  EXPECT_EQ(MessageOf([&] { ConvertAviToGifImage(dir / "v.avi", refuse); }), "aborted");
  // No frame at all is no image.
  Store(dir / "v.avi", RawVideo(3, {}));
  EXPECT_EQ(MessageOf([&] { ConvertAviToGifImage(dir / "v.avi"); }), avimsg::Decompress);
}

TEST(AviMissingFrames, CodedVideosWithALongerHeader) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "FFmpeg is not installed";
  TempDir dir;
  for (const char* codec : {"-c:v mjpeg", "-c:v mpeg4 -bf 1", "-c:v rawvideo -pix_fmt pal8"}) {
    SCOPED_TRACE(codec);
    int status = 0;
    Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=10 -frames:v 6 " + std::string(codec) + " " +
              Quote(dir / "good.avi"),
          &status);
    ASSERT_EQ(status, 0);
    Bytes file = Load(dir / "good.avi");
    PatchStreamHeader(file, 1, 10, 0, 11);
    Store(dir / "long.avi", file);
    std::vector<std::string> warnings;
    TAviConversionEvents events;
    events.Warning = [&](TPersistent*, Byte, const std::string& message) { warnings.push_back(message); };
    std::unique_ptr<TGIFImage> image = ConvertAviToGifImage(dir / "long.avi", events);
    EXPECT_EQ(image->Images->Count(), 6);
    EXPECT_EQ(warnings, std::vector<std::string>{std::string(avimsg::MissingFrames) + ": 5 of 11"});
    const std::vector<Rgb> decoded = FFmpegFrames(dir / "good.avi");
    ASSERT_EQ(decoded.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_LT(MeanDifference(FrameRgb(*image->Images->FrameAt(k)), decoded[size_t(k)]), 4.0);
  }
}

}  // namespace
}  // namespace avitest
