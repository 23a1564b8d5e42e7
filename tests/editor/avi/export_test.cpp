// Writing GIF images as AVI video, read back by FFmpeg and by our reader, and
// compared with the frames that a viewer shows for the same GIF files.
#include "avi_support.h"

#include <filesystem>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "SharedData.h"

namespace avitest {
namespace {

// The shared conformance files.
std::string Conformance() { return SharedTestData("conformance"); }

// GoogleTest builds a new fixture for each test, so a test has its own dir and may reuse plain
// names such as out.avi. The helpers give the two sides of a comparison: the GIF to export, and
// the pictures a viewer shows for it.
class ExportTest : public ::testing::Test {
protected:
  // A skip raised here keeps the test body from running, so the tests call FFmpeg without asking
  // first. gifsicle is asked for separately, because some tests do without it.
  void SetUp() override {
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "FFmpeg's programs are not installed";
    if (!std::filesystem::exists(Conformance())) GTEST_SKIP() << "the shared test data is missing: " << Conformance();
  }
  // The conformance animation with all its colours in one global table, as
  // gifsicle merges them.
  std::string GlobalColors(const std::string& name) {
    if (!HaveTool("gifsicle")) return "";
    const std::string path = dir / (name + "-global.gif");
    int status = 0;
    // gifsicle's --colors also does away with local colour tables, which the delay cases rely on.
    // An empty result stands for a missing program and for a failed run alike, and the callers
    // skip on both.
    Shell("gifsicle --colors 255 " + Quote(Conformance() + "/" + name + ".gif") + " -o " + Quote(path) + " 2>/dev/null",
        &status);
    return status == 0 ? path : "";
  }
  // Frame k of the animation as a viewer composes it: RGBA from the shared frames.
  static Bytes ViewerFrame(const std::string& name, int k) {
    // The command writes bare samples without a header, four bytes per pixel, so a 100 by 100
    // frame is 40000 bytes and pixel i starts at byte 4i.
    const std::string raw =
        Shell("convert " + Quote(Conformance() + "/frames/" + name + "-" + std::to_string(k) + ".png") + " -depth 8 rgba:-");
    return Bytes(raw.begin(), raw.end());
  }
  // Pixels where the viewer painted something that differ from the video frame.
  static int OpaqueDifferences(const Rgb& video, const Bytes& viewer, double* mean = nullptr) {
    int differences = 0, opaque = 0;
    double sum = 0;
    for (size_t i = 0; i * 4 + 3 < viewer.size() && i * 3 + 2 < video.pixels.size(); ++i) {
      // The video has no transparency and must put some colour where the viewer shows none, so
      // pixels with alpha 0 are not compared.
      if (viewer[i * 4 + 3] == 0) continue;
      ++opaque;
      bool same = true;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int(video.pixels[i * 3 + c]) - int(viewer[i * 4 + c]));
        sum += d;
        same = same && d == 0;
      }
      differences += !same;
    }
    // The mean is per channel, not per pixel: one opaque pixel that is off by 6, 0 and 3 gives 9 /
    // 3 = 3. Without an opaque pixel it is 0, which avoids dividing by zero.
    if (mean) *mean = opaque ? sum / (3.0 * opaque) : 0;
    return differences;
  }
  static std::string Probe(const std::string& video, const std::string& entries) {
    // nw=1 drops the section lines and leaves key=value lines. They come in ffprobe's own order,
    // not in the order of entries, so expected texts must follow ffprobe.
    return Shell("ffprobe -v error -show_entries " + entries + " -of default=nw=1 " + Quote(video));
  }
  TempDir dir;
};

// Each name leads to both sides: name.gif is the source and frames/name-k.png is the picture of
// frame k.
const char* const kAnimations[] = {
    "animated_loop",
    "animated_transparent_loop",
    "animated_transparent_restoreprev_loop",
    "animated_transparent_frame_norestore_loop",
    "animated_transparent_frame_restoreprev_loop",
    "animated_transparent_frame_restorebackground_loop",
    "animated_transparent_firstframerestoreprev_loop",
};

TEST_F(ExportTest, EachSampleIsTheScreenThatAViewerShows) {
  for (const char* name : kAnimations) {
    SCOPED_TRACE(name);
    const std::string gif = GlobalColors(name);
    if (gif.empty()) GTEST_SKIP() << "gifsicle is not installed";
    TGIFImage image;
    image.LoadFromFile(gif);
    const std::string video = dir / "out.avi";
    ExportGifImageToAvi(image, video);

    // The time base shows the delay: a scale of 100 over a rate of 100 is one second per frame.
    EXPECT_EQ(Probe(video, "stream=codec_type,codec_name,pix_fmt,width,height,nb_frames,time_base"),
              "codec_name=rawvideo\ncodec_type=video\nwidth=100\nheight=100\npix_fmt=pal8\ntime_base=1/1\n"
              "nb_frames=4\n");
    EXPECT_EQ(Shell("ffprobe -v error -show_entries format=nb_streams -of csv=p=0 " + Quote(video)), "1\n");
    const std::vector<Rgb> frames = FFmpegFrames(video);
    ASSERT_EQ(frames.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(OpaqueDifferences(frames[size_t(k)], ViewerFrame(name, k)), 0) << k;

    // Converted back: the same pictures with the same delays.
    std::unique_ptr<TGIFImage> back = ConvertAviToGifImage(video);
    ASSERT_EQ(back->Images->Count(), 4);
    for (Integer k = 0; k < 4; ++k) {
      // This compares whole pictures with the decoded video, so it also covers the pixels that
      // OpaqueDifferences passes over.
      EXPECT_EQ(FrameRgb(*back->Images->FrameAt(k)), frames[size_t(k)]) << k;
      EXPECT_EQ(FrameDelay(*back->Images->FrameAt(k)), 100);
    }
  }
}

TEST_F(ExportTest, FramesWithTheirOwnColoursShareOnePaletteOfTheirColours) {
  const std::string name = "animated_transparent_frame_restoreprev_loop";
  TGIFImage image;
  image.LoadFromFile(Conformance() + "/" + name + ".gif");
  // Flags are set before the export so that the check after it can tell whether composing the
  // frames left them changed.
  image.ChangeDrawFlags(afTransparent | afDitherOnPaletteDisplay);
  const std::string video = dir / "out.avi";
  ExportGifImageToAvi(image, video);
  EXPECT_EQ(image.DrawFlags, afTransparent | afDitherOnPaletteDisplay) << "the drawing options stay";

  // The frames' few colours all fit the stream's palette: every sample is
  // the viewer's picture, and far from the frame after it.
  const std::vector<Rgb> frames = FFmpegFrames(video);
  ASSERT_EQ(frames.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(OpaqueDifferences(frames[size_t(k)], ViewerFrame(name, k)), 0) << k;
    // The counter-check: a frame must not match its neighbour's picture, or the zero above would
    // prove nothing. The remainder wraps frame 3 to frame 0.
    EXPECT_GT(OpaqueDifferences(frames[size_t(k)], ViewerFrame(name, (k + 1) % 4)), 0) << k;
  }
}

TEST_F(ExportTest, TheDelayAndItsTimeBase) {
  const std::string gif = GlobalColors("animated_loop");
  if (gif.empty()) GTEST_SKIP() << "gifsicle is not installed";
  struct Case {
    const char* what;
    std::vector<int> delays;  // -1: no graphic control extension
    std::vector<bool> local;
    // The expected dwScale. With a rate of 100 it is the delay in hundredths of a second, and it
    // is 1 where no delay above 0 is found.
    DWORD scale;
  } cases[] = {
      {"the last delay without local tables", {10, 20, 30, 40}, {false, false, false, false}, 40},
      {"a later delay of 0 replaces an earlier one", {10, 0, 0, 0}, {false, false, false, false}, 1},
      {"a local table stops at the first delay", {10, 20, 30, 40}, {false, true, false, false}, 20},
      {"a local table seen before any delay", {0, 0, 30, 40}, {true, false, false, false}, 30},
      {"only delays of 0", {0, 0, 0, 0}, {false, false, false, false}, 1},
      {"no graphic control extensions", {-1, -1, -1, -1}, {false, false, false, false}, 1},
      {"frames without extensions keep the delay", {15, -1, -1, -1}, {false, false, false, false}, 15},
  };
  // The cases pin down one scan over the frames. The latest delay wins, until a local table has
  // been seen and the delay is not 0. With 10, 20, 30, 40 and a local table in frame 1 the scan
  // ends there with 20; with 0, 0, 30, 40 and one in frame 0 it goes on to 30 and never reaches
  // 40.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGIFImage image;
    image.LoadFromFile(gif);
    for (Integer i = 0; i < 4; ++i) {
      TGIFSubImage& frame = *image.Images->FrameAt(i);
      if (c.delays[size_t(i)] < 0)
        frame.ExtensionList->Clear();
      else
        frame.ControlExtension->StoreDelay(Word(c.delays[size_t(i)]));
      // The local table gets the global table's colours, so its presence is what changes, not the
      // picture.
      if (c.local[size_t(i)]) frame.LocalTable->Assign(&image.GlobalColorTable());
    }
    bool local = false;
    // The choice is checked by itself first, then as the number that reaches the file, so a
    // failure shows which of the two went wrong.
    EXPECT_EQ(ChooseAviFrameDelay(image, local), c.scale);
    const std::string video = dir / "delay.avi";
    ExportGifImageToAvi(image, video);
    std::unique_ptr<TAviFile> file = TAviFile::OpenRead(video);
    ASSERT_NE(file, nullptr);
    AVISTREAMINFOA info;
    ASSERT_TRUE(file->GetStream(streamtypeVIDEO, 0)->Info(info));
    EXPECT_EQ(info.dwScale, c.scale);
    EXPECT_EQ(info.dwRate, 100u) << "a frame of delay d lasts d hundredths";
    EXPECT_EQ(info.dwLength, 4u);
    EXPECT_EQ(info.rcRight, 100);
    EXPECT_EQ(info.rcBottom, 100);
    // One byte per pixel, and rows of 100 bytes need no padding to a multiple of 4.
    EXPECT_EQ(info.dwSuggestedBufferSize, 100u * 100u);
    // FFmpeg plays it at 100 / d frames per second.
    const std::string rate = Probe(video, "stream=avg_frame_rate");
    // ffprobe prints a reduced fraction: scale 40 gives avg_frame_rate=5/2, and 5 / 2 = 2.5 = 100
    // / 40. stod stops at the slash, so the first call reads just the numerator.
    EXPECT_DOUBLE_EQ(std::stod(rate.substr(rate.find('=') + 1)) /
                         std::stod(rate.substr(rate.find('/') + 1)),
                     100.0 / c.scale)
        << rate;
    std::unique_ptr<TGIFImage> back = ConvertAviToGifImage(video);
    // A stream has one delay for all its frames, so 10, 20, 30, 40 come back as 40 four times.
    for (Integer i = 0; i < 4; ++i) EXPECT_EQ(FrameDelay(*back->Images->FrameAt(i)), Integer(c.scale));
  }
}

TEST_F(ExportTest, AnEmptyFrameLeavesItsPositionEmpty) {
  const std::string gif = GlobalColors("animated_loop");
  if (gif.empty()) GTEST_SKIP() << "gifsicle is not installed";
  TGIFImage whole, gapped;
  whole.LoadFromFile(gif);
  gapped.LoadFromFile(gif);
  // Reset empties the frame but keeps its place in the list, so the export still has four
  // positions to account for.
  gapped.Images->FrameAt(2)->Reset();
  ASSERT_TRUE(gapped.Images->FrameAt(2)->IsEmptyFrame());
  ExportGifImageToAvi(whole, dir / "whole.avi");
  ExportGifImageToAvi(gapped, dir / "gapped.avi");
  EXPECT_EQ(Probe(dir / "gapped.avi", "stream=nb_frames"), "nb_frames=4\n");
  // The position stays, showing the frame before; the frame after it is
  // the screen with frames 0, 1 and 3.
  std::unique_ptr<TGIFImage> back = ConvertAviToGifImage(dir / "gapped.avi");
  ASSERT_EQ(back->Images->Count(), 4);
  const std::vector<Rgb> full = FFmpegFrames(dir / "whole.avi");
  ASSERT_EQ(full.size(), 4u);
  EXPECT_EQ(FrameRgb(*back->Images->FrameAt(0)), full[0]);
  EXPECT_EQ(FrameRgb(*back->Images->FrameAt(1)), full[1]);
  EXPECT_EQ(FrameRgb(*back->Images->FrameAt(2)), full[1]);
  const Rgb last = FrameRgb(*back->Images->FrameAt(3));
  EXPECT_NE(last, full[3]) << "frame 2's square is missing";
  EXPECT_GT(OpaqueDifferences(last, ViewerFrame("animated_loop", 3)), 0);
}

TEST_F(ExportTest, RefusalsLeaveTheOldFile) {
  const std::string target = dir / "old.avi";
  Store(target, Bytes{'o', 'l', 'd'});
  TGIFImage none;
  EXPECT_EQ(MessageOf([&] { ExportGifImageToAvi(none, target); }), avimsg::NothingToExport);
  TGIFImage empty;
  empty.LoadFromFile(Conformance() + "/animated_loop.gif");
  // An empty first frame is enough for a refusal, although the frames after it have pictures; an
  // empty later frame is accepted, as the test above shows.
  empty.Images->FrameAt(0)->Reset();
  EXPECT_EQ(MessageOf([&] { ExportGifImageToAvi(empty, target); }), avimsg::BitmapInfo);
  EXPECT_EQ(Load(target), (Bytes{'o', 'l', 'd'}));
  // The default iterator marks the end, so this counts the folder's entries. The one expected is
  // old.avi.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / ""), {}), 1) << "no temporary file is left";
  TGIFImage image;
  image.LoadFromFile(Conformance() + "/animated_loop.gif");
  EXPECT_EQ(MessageOf([&] { ExportGifImageToAvi(image, dir / "missing/folder.avi"); }),
            std::string(avimsg::CreateFile) + " \"" + (dir / "missing/folder.avi").string() + "\". No such file or directory");
  // The export must not create folders on the way to its target.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  // A successful export replaces it.
  ExportGifImageToAvi(image, target);
  EXPECT_EQ(FFmpegFrames(target).size(), 4u);
}

}  // namespace
}  // namespace avitest
