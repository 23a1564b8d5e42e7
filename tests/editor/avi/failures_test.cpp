// The failures of each step of reading and writing, damaged files, and the
// writer's own refusals and its parts past the first part's limit.
#include "avi_support.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "gif/GIFSubImage.h"

namespace avitest {
namespace {

// Two frames of 4 by 2 pixels, 24 bits, rows padded to 12 bytes.
const Bytes kRawFrame(24, 0x80);

// The header's length is passed apart from the samples, so a file can promise more frames than it
// holds. RawVideo(3, {}) promises three and has none.
Bytes RawVideo(std::uint32_t length, const std::vector<Bytes>& samples) {
  return VideoFile(StreamHeader("vids", "DIB ", 1, 10, 0, length), BitmapFormat(4, 2, 24, "", 0), samples);
}

// The messages are compared exactly, because they tell which step gave up. A case must therefore
// be sound in everything that is read before the step it aims at, or an earlier message would
// appear.
TEST(AviReading, EachStepFailsWithItsOwnMessage) {
  TempDir dir;
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  };
  Riff audioOnly;
  audioOnly.List("RIFF", "AVI ").List("LIST", "hdrl").List("LIST", "strl");
  // The two End calls close strl and hdrl but leave the RIFF list open, so that movi becomes a
  // neighbour of hdrl and not its child.
  audioOnly.Chunk("strh", StreamHeader("auds", "\0\0\0\0", 1, 8000, 0, 1)).End().End();
  audioOnly.List("LIST", "movi").Chunk("01wb", Bytes(8, 0)).End().End();
  Riff headerAfterMovie;
  headerAfterMovie.List("RIFF", "AVI ").List("LIST", "movi").End();
  headerAfterMovie.List("LIST", "hdrl").List("LIST", "strl").Chunk("strh", StreamHeader("vids", "DIB ", 1, 10, 0, 1));
  headerAfterMovie.End().End().End();
  // Header and format are complete here, so reading gets as far as starting the stream before the
  // lack of a movi list matters.
  Riff noMovie;
  noMovie.List("RIFF", "AVI ").List("LIST", "hdrl").List("LIST", "strl");
  noMovie.Chunk("strh", StreamHeader("vids", "DIB ", 1, 10, 0, 1)).Chunk("strf", BitmapFormat(4, 2, 24, "", 0));
  noMovie.End().End().End();
  // The cases follow the order of the reading steps, from opening the file to decoding a sample.
  // For example, 17 colours are one more than 4 bits can number, which fails at the format, and 5
  // bytes for a frame of 24 fail at decoding.
  const Case cases[] = {
      {"a wave file", Riff().List("RIFF", "WAVE").Chunk("fmt ", Bytes(16, 0)).End().Data(), avimsg::OpenFile},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n'}, avimsg::OpenFile},
      {"the header list after the movie", headerAfterMovie.Data(), avimsg::OpenFile},
      {"sound only", audioOnly.Data(), avimsg::OpenStream},
      {"a stream header cut after its type",
       VideoFile(Bytes{'v', 'i', 'd', 's', 'D', 'I', 'B', ' '}, BitmapFormat(4, 2, 24, "", 0), {kRawFrame}),
       avimsg::StreamInfo},
      {"no stream format",
       VideoFile(StreamHeader("vids", "DIB ", 1, 10, 0, 1), {}, {kRawFrame}, false), avimsg::FormatSize},
      {"a format shorter than a bitmap header",
       VideoFile(StreamHeader("vids", "DIB ", 1, 10, 0, 1), Bytes(12, 0), {kRawFrame}), avimsg::Format},
      {"a palette larger than its bit count allows",
       VideoFile(StreamHeader("vids", "DIB ", 1, 10, 0, 1), BitmapFormat(4, 2, 4, "", 17), {kRawFrame}),
       avimsg::Format},
      {"no movie data", noMovie.Data(), avimsg::StartStream},
      {"a codec that no decoder knows",
       VideoFile(StreamHeader("vids", "QQQQ", 1, 10, 0, 1), BitmapFormat(4, 2, 24, "QQQQ", 0), {kRawFrame}),
       avimsg::StartDecompression},
      {"no sample at all", RawVideo(3, {}), avimsg::Decompress},
      {"a sample too short for its frame", RawVideo(1, {Bytes(5, 1)}), avimsg::Decompress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(dir / "case.avi", c.file);
    EXPECT_EQ(MessageOf([&] { ConvertAviToGifImage(dir / "case.avi"); }), c.message);
  }
  EXPECT_EQ(MessageOf([&] { ConvertAviToGifImage(dir / "missing.avi"); }), avimsg::OpenFile);
  // The same reader takes the well-made one.
  Store(dir / "good.avi", RawVideo(2, {kRawFrame, kRawFrame}));
  // The counterpart without a defect shows that the refusals above come from the defects and not
  // from the way these files are built.
  EXPECT_EQ(ConvertAviToGifImage(dir / "good.avi")->Images->Count(), 2);
}

TEST(AviReading, AFrameBeyondThePixelBudgetIsRefused) {
  TempDir dir;
  // 32768 by 16385 pixels: just above 2^28, declared by a few bytes.
  Store(dir / "huge.avi", VideoFile(StreamHeader("vids", "DIB ", 1, 10, 0, 1), BitmapFormat(32768, 16385, 8, "", 0),
                                    {Bytes(64, 0)}));
  const std::string message = MessageOf([&] { ConvertAviToGifImage(dir / "huge.avi"); });
  // Either step may be the one that refuses the size, so both messages count.
  EXPECT_TRUE(message == avimsg::StartDecompression || message == avimsg::Decompress) << message;
}

// 400 frames of 2048 x 2048 would hold more pixels than one image may: the
// video is refused before its first frame is decoded (these samples could
// not be decoded at all, which would be the first failure otherwise).
TEST(AviReading, AVideoBeyondThePixelBudgetIsRefusedBeforeDecoding) {
  TempDir dir;
  // The test makes sense just while the limit is below these 1,677,721,600 pixels. If the limit is
  // raised past that, this line fails first and tells why.
  ASSERT_LT(MaxLoadedPixels(), Int64(400) * 2048 * 2048);
  Store(dir / "long.avi", VideoFile(StreamHeader("vids", "DIB ", 1, 25, 0, 400), BitmapFormat(2048, 2048, 24, "", 0),
                                    std::vector<Bytes>(400, Bytes(8, 0))));
  const std::string message = MessageOf([&] { ConvertAviToGifImage(dir / "long.avi"); });
  EXPECT_EQ(message, Format("%s (its frames hold more than %d pixels)", gifmsg::ImageTooLarge, MaxLoadedPixels()));
}

TEST(AviReading, DamagedVideosEndInAnErrorOrAnImage) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "FFmpeg is not installed";
  TempDir dir;
  // The three codecs take different ways through the reader: pictures coded one by one, pictures
  // that depend on others and are stored out of display order, and raw samples with a palette.
  for (const char* codec : {"-c:v mjpeg", "-c:v mpeg4 -bf 1", "-c:v rawvideo -pix_fmt pal8"}) {
    SCOPED_TRACE(codec);
    int status = 0;
    Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=10 -frames:v 3 " + std::string(codec) + " " +
            Quote(dir / "good.avi"),
        &status);
    ASSERT_EQ(status, 0);
    const Bytes good = Load(dir / "good.avi");
    std::vector<Bytes> damaged;
    // The cuts start with an empty file. The step of 61 is odd, so they fall at different offsets
    // within the four-byte fields.
    for (size_t cut = 0; cut < good.size(); cut += 61) damaged.emplace_back(good.begin(), good.begin() + long(cut));
    // Sizes and counts of the header list set to extremes, one at a time.
    for (size_t at = 4; at < std::min<size_t>(good.size(), 400); at += 4)
      for (std::uint32_t value : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
        Bytes file = good;
        std::memcpy(&file[at], &value, 4);
        damaged.push_back(std::move(file));
      }
    for (const Bytes& file : damaged) {
      Store(dir / "bad.avi", file);
      try {
        std::unique_ptr<TGIFImage> image = ConvertAviToGifImage(dir / "bad.avi");
        // Either outcome is accepted, but an image without frames is not. An exception of a type
        // other than Exception is not caught here and fails the test.
        EXPECT_GT(image->Images->Count(), 0);
      } catch (const Exception&) {
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The writer

AVISTREAMINFOA VideoHeader(DWORD scale, int width, int height) {
  // The braces set the remaining fields to zero, so the rectangle starts at 0, 0 and its right and
  // bottom edges equal the width and height. With the rate fixed at 100, scale is the delay in
  // hundredths.
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  info.dwScale = scale;
  info.dwRate = 100;
  info.rcRight = width;
  info.rcBottom = height;
  return info;
}

// The order of calls is CreateStream, SetFormat, Write, Close. A refused call returns false and
// leaves the writer usable, which is why one writer can go through the wrong calls and still
// produce a file.
TEST(AviWriting, TheWriterRefusesWhatMakesNoVideo) {
  TempDir dir;
  EXPECT_EQ(TAviWriter::Create(dir / "no/such/folder.avi"), nullptr);
  std::unique_ptr<TAviWriter> writer = TAviWriter::Create(dir / "v.avi");
  ASSERT_NE(writer, nullptr);
  const Bytes format = BitmapFormat(4, 2, 8, "", 256);
  EXPECT_FALSE(writer->SetFormat(0, format.data(), Integer(format.size()))) << "no stream yet";
  AVISTREAMINFOA sound = VideoHeader(1, 4, 2);
  sound.fccType = mmioFOURCC('a', 'u', 'd', 's');
  EXPECT_FALSE(writer->CreateStream(sound));
  EXPECT_FALSE(writer->CreateStream(VideoHeader(0, 4, 2))) << "no time base";
  EXPECT_TRUE(writer->CreateStream(VideoHeader(1, 4, 2)));
  EXPECT_FALSE(writer->CreateStream(VideoHeader(1, 4, 2))) << "one stream only";
  const Byte pixels[8] = {};
  EXPECT_FALSE(writer->Write(0, pixels, 8, AVIIF_KEYFRAME)) << "no format yet";
  // A bitmap header takes 40 bytes. The refusal does not count as setting the format, since the
  // full one is accepted next.
  EXPECT_FALSE(writer->SetFormat(0, format.data(), 20)) << "shorter than a bitmap header";
  EXPECT_TRUE(writer->SetFormat(0, format.data(), Integer(format.size())));
  EXPECT_FALSE(writer->SetFormat(0, format.data(), Integer(format.size()))) << "set once";
  // Positions may be skipped but must not go backwards: after 1, a write to 0 is refused.
  EXPECT_TRUE(writer->Write(1, pixels, 8, AVIIF_KEYFRAME));
  EXPECT_FALSE(writer->Write(0, pixels, 8, AVIIF_KEYFRAME)) << "behind the last one";
  EXPECT_FALSE(std::filesystem::exists(dir / "v.avi")) << "not before Close";
  writer->Close();
  ASSERT_TRUE(std::filesystem::exists(dir / "v.avi"));
  std::unique_ptr<TAviFile> file = TAviFile::OpenRead(dir / "v.avi");
  ASSERT_NE(file, nullptr);
  AVISTREAMINFOA info;
  ASSERT_TRUE(file->GetStream(streamtypeVIDEO, 0)->Info(info));
  // The length is the last position plus one, 1 + 1 = 2, and not the number of samples written.
  EXPECT_EQ(info.dwLength, 2u) << "position 0 left empty";
}

TEST(AviWriting, AWriterLeftUnclosedLeavesNothing) {
  TempDir dir;
  Store(dir / "v.avi", Bytes{'o', 'l', 'd'});
  {
    // The inner block destroys the writer without Close, although the video was ready to be
    // finished. The checks must come after the block, when the destructor has run.
    std::unique_ptr<TAviWriter> writer = TAviWriter::Create(dir / "v.avi");
    ASSERT_TRUE(writer->CreateStream(VideoHeader(1, 4, 2)));
    const Bytes format = BitmapFormat(4, 2, 8, "", 256);
    ASSERT_TRUE(writer->SetFormat(0, format.data(), Integer(format.size())));
    const Byte pixels[8] = {};
    ASSERT_TRUE(writer->Write(0, pixels, 8, AVIIF_KEYFRAME));
  }
  EXPECT_EQ(Load(dir / "v.avi"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / ""), {}), 1);
}

TEST(AviWriting, PastThePartLimitTheVideoGoesOnInOpenDMLParts) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "FFmpeg is not installed";
  TempDir dir;
  const int width = 64, height = 48, frames = 40;
  // A frame is 64 * 48 = 3072 bytes, so 40 frames are 122880 bytes. That stays far below the first
  // limit and passes 20000 after a few frames, so both layouts are written from the same pictures.
  for (Int64 limit : {Int64(1) << 30, Int64(20000)}) {
    SCOPED_TRACE(limit);
    std::unique_ptr<TAviWriter> writer = TAviWriter::Create(dir / "v.avi");
    writer->PartLimit = limit;
    ASSERT_TRUE(writer->CreateStream(VideoHeader(4, width, height)));
    const Bytes format = BitmapFormat(width, height, 8, "", 256);
    ASSERT_TRUE(writer->SetFormat(0, format.data(), Integer(format.size())));
    // Frame i: grey level 5i over rows of level i.
    for (int i = 0; i < frames; ++i) {
      // The largest level is 5 * 39 = 195, so no value wraps around in a byte.
      Bytes pixels(size_t(width) * height, std::uint8_t(5 * i));
      for (int x = 0; x < width; ++x) pixels[size_t(x)] = std::uint8_t(i);
      ASSERT_TRUE(writer->Write(i, pixels.data(), Integer(pixels.size()), AVIIF_KEYFRAME));
    }
    writer->Close();
    const Bytes file = Load(dir / "v.avi");
    const bool parts = std::search(file.begin(), file.end(), std::begin("AVIX"), std::end("AVIX") - 1) != file.end();
    // AVIX is the type of the RIFF lists that follow the first one in an OpenDML file, so it must
    // appear with the small limit and be absent with the large one.
    EXPECT_EQ(parts, limit < (Int64(1) << 30));
    const std::vector<Rgb> decoded = FFmpegFrames(dir / "v.avi");
    ASSERT_EQ(decoded.size(), size_t(frames));
    std::unique_ptr<TGIFImage> back = ConvertAviToGifImage(dir / "v.avi");
    ASSERT_EQ(back->Images->Count(), frames);
    for (int i = 0; i < frames; ++i) {
      // The bottom row (written first) and the rest, in the grey levels of
      // the table, where entry v is level v.
      const Rgb& rgb = decoded[size_t(i)];
      // Decoded rows run from the top, so the bottom row starts at 47 * 64 * 3 = 9024. In frame 7
      // that byte is 7 and the top left one is 35; a lost or repeated frame would shift both.
      EXPECT_EQ(rgb.pixels[size_t((height - 1) * width * 3)], i) << i;
      EXPECT_EQ(rgb.pixels[0], 5 * i) << i;
      EXPECT_EQ(FrameRgb(*back->Images->FrameAt(i)), rgb) << i;
      EXPECT_EQ(FrameDelay(*back->Images->FrameAt(i)), 4);
    }
  }
}

}  // namespace
}  // namespace avitest
