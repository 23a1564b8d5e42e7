// Exporting frames that have colour tables of their own, and the messages of
// a file system that refuses the video: each names the file and the reason.
#include "avi_support.h"

#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "gif/ColorReduction.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFSubImage.h"
#include "platform/graphics/Bitmap.h"

namespace avitest {
namespace {

// A 24-bit bitmap whose pixel (x, y) is colour(x, y).
template <class Color>
std::unique_ptr<TBitmap> Picture(int width, int height, Color color) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<std::uint8_t*>(bitmap->ScanLine(y));
    for (int x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 3> rgb = color(x, y);
      row[3 * x] = rgb[2];
      row[3 * x + 1] = rgb[1];
      row[3 * x + 2] = rgb[0];
    }
  }
  return bitmap;
}

double Psnr(const Rgb& a, const Rgb& b) {
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = double(a.pixels[i]) - double(b.pixels[i]);
    sum += d * d;
  }
  if (sum == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.pixels.size())));
}

// The video's frames as our reader gives them, against the image's frames.
std::vector<double> FramePsnr(TGIFImage& image, const std::string& video) {
  std::unique_ptr<TGIFImage> back = ConvertAviToGifImage(video);
  std::vector<double> psnr;
  EXPECT_EQ(back->Images->Count(), image.Images->Count());
  for (Integer k = 0; k < std::min(back->Images->Count(), image.Images->Count()); ++k)
    psnr.push_back(Psnr(FrameRgb(*back->Images->FrameAt(k)), FrameRgb(*image.Images->FrameAt(k))));
  return psnr;
}

TEST(AviExportColours, FramesWhoseColoursFitOnePaletteAreWrittenExactly) {
  TempDir dir;
  // Three frames of 80 colours each, no two frames sharing one, and frame 0
  // again: 240 colours in four tables, more than the web palette's 216.
  TGIFImage image;
  image.ReductionMethod = rdTrueColor;
  for (int k : {0, 1, 2, 0})
    image.AppendFrame(Picture(40, 2, [k](int x, int y) {
      return std::array<std::uint8_t, 3>{std::uint8_t(80 * k + x), std::uint8_t(y * 3 + 1), std::uint8_t(6 * x)};
    }).get());
  ASSERT_GT(image.Images->FrameAt(0)->LocalTable->UsedEntries(), 0);
  const Word flags = image.DrawFlags;
  ExportGifImageToAvi(image, dir / "v.avi");
  EXPECT_EQ(image.DrawFlags, flags) << "the image's drawing options stay";
  for (double psnr : FramePsnr(image, dir / "v.avi")) EXPECT_EQ(psnr, INFINITY);
}

TEST(AviExportColours, AConvertedVideoSharesAnOctreePaletteDithered) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "FFmpeg is not installed";
  TempDir dir;
  // A converted video: every frame with 256 colours of its own.
  int status = 0;
  Shell("ffmpeg -v error -y -f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 12 -c:v mjpeg -q:v 3 " +
            Quote(dir / "in.avi"),
        &status);
  ASSERT_EQ(status, 0);
  std::unique_ptr<TGIFImage> image = ConvertAviToGifImage(dir / "in.avi");
  ExportGifImageToAvi(*image, dir / "v.avi");
  // The 216-colour cube gave about 21 dB here.
  for (double psnr : FramePsnr(*image, dir / "v.avi")) EXPECT_GT(psnr, 35.0);
}

// ---------------------------------------------------------------------------
// Refusals of the file system

// The file size limit of this process, with the signal of going past it
// ignored, while it lives.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    signal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, signal_);
  }

private:
  rlimit saved_{};
  sighandler_t signal_;
};

TEST(AviExportRefusals, EachMessageNamesTheFileAndTheSystemsReason) {
  TempDir dir;
  // Ten frames of 64 by 48: 3 KiB each.
  TGIFImage image;
  image.ReductionMethod = rdTrueColor;
  for (int k = 0; k < 10; ++k)
    image.AppendFrame(Picture(64, 48, [k](int x, int) {
      return std::array<std::uint8_t, 3>{std::uint8_t(k), std::uint8_t(x), 0};
    }).get());
  Store(dir / "old.avi", Bytes{'o', 'l', 'd'});
  Store(dir / "file", Bytes{'f'});
  const std::string old = dir / "old.avi";
  const auto expected = [](const char* step, const std::string& file, const char* reason) {
    return std::string(step) + " \"" + file + "\". " + reason;
  };
  struct Case {
    std::string target;
    rlim_t limit;
    std::string message;
  } cases[] = {
      {dir / "no/x.avi", RLIM_INFINITY, expected(avimsg::CreateFile, dir / "no/x.avi", "No such file or directory")},
      {dir / "file/x.avi", RLIM_INFINITY, expected(avimsg::CreateFile, dir / "file/x.avi", "Not a directory")},
      // Nothing can be written: the RIFF header is refused.
      {old, 0, expected(avimsg::CreateStream, old, "File too large")},
      // The header list with the format does not fit.
      {old, 512, expected(avimsg::SetFormat, old, "File too large")},
      // The disk fills after a few frames.
      {old, 16384, expected(avimsg::AddFrame, old, "File too large")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string message;
    {
      FileSizeLimit limit(c.limit);
      message = MessageOf([&] { ExportGifImageToAvi(image, c.target); });
    }
    EXPECT_EQ(message, c.message);
  }
  EXPECT_EQ(Load(old), (Bytes{'o', 'l', 'd'})) << "a failed export leaves the file that was there";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / ""), {}), 2) << "no temporary file is left";

  // A folder that may not be written; the superuser writes anywhere.
  std::filesystem::create_directory(dir / "ro");
  chmod((dir / "ro").c_str(), 0555);
  if (geteuid() != 0) {
    EXPECT_EQ(MessageOf([&] { ExportGifImageToAvi(image, dir / "ro/x.avi"); }),
              expected(avimsg::CreateFile, dir / "ro/x.avi", "Permission denied"));
  }
  chmod((dir / "ro").c_str(), 0755);
}

TEST(AviExportRefusals, ADeviceAPipeOrAReadOnlyFileIsNeverReplaced) {
  TGIFImage image;
  image.ReductionMethod = rdTrueColor;
  image.AppendFrame(Picture(8, 8, [](int x, int y) {
    return std::array<std::uint8_t, 3>{std::uint8_t(x * 30), std::uint8_t(y * 30), 0};
  }).get());
  struct Case {
    const char* name;
    mode_t type;  // of the node made; a regular file is made read-only
    unsigned major, minor;
    bool reader;         // a pipe that a reader has open
    const char* step;    // the step that fails, none for a video written in place
    const char* reason;
  };
  const Case cases[] = {
      {"a copy of /dev/null", S_IFCHR, 1, 3, false, nullptr, ""},
      {"a copy of /dev/full", S_IFCHR, 1, 7, false, avimsg::CreateStream, "No space left on device"},
      // The headers go to the file's start last.
      {"a pipe with a reader", S_IFIFO, 0, 0, true, avimsg::CreateFile, "Illegal seek"},
      {"a pipe without a reader", S_IFIFO, 0, 0, false, avimsg::CreateFile, "No program reads from the pipe"},
      {"a file of mode 0444", S_IFREG, 0, 0, false, avimsg::CreateFile, "The file is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string target = dir / "target.avi";
    if (c.type == S_IFIFO) {
      ASSERT_EQ(mkfifo(target.c_str(), 0666), 0) << std::strerror(errno);
    } else if (c.type == S_IFREG) {
      Store(target, Bytes{'o', 'l', 'd'});
      ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    } else if (mknod(target.c_str(), c.type | 0666, makedev(c.major, c.minor)) != 0) {
      std::cout << "[  SKIPPED ] " << c.name << ": no device node can be made here: " << std::strerror(errno)
                << "\n";
      continue;
    }
    const int reader = c.reader ? open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    EXPECT_EQ(MessageOf([&] { ExportGifImageToAvi(image, target); }),
              c.step ? std::string(c.step) + " \"" + target + "\". " + c.reason : "");
    if (reader >= 0) close(reader);
    struct stat st {};
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.type) << "the target was replaced";
    if (c.type == S_IFREG) {
      EXPECT_EQ(Load(target), (Bytes{'o', 'l', 'd'}));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / ""), {}), 1) << "a temporary file is left";
  }
}

}  // namespace
}  // namespace avitest
