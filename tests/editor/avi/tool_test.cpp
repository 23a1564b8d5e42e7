// pelisko-avi: converting and exporting from the command line, and its
// failures as messages on standard error with exit code 1.
#include "avi_support.h"

#include <filesystem>
#include "SharedData.h"

namespace avitest {
namespace {

const std::string kTool = std::string(PELISKO_BIN) + "/pelisko-avi";
class ToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "FFmpeg's programs are not installed";
    if (LoopingAnimation().empty()) GTEST_SKIP() << kNoStandIn;
  }
  // The tool's standard error, and its exit code in status.
  static std::string Tool(const std::string& arguments, int& status, const std::string& limits = "") {
    return Shell("bash -c " + Quote(limits + "exec " + Quote(kTool) + " " + arguments) + " 2>&1 >/dev/null", &status);
  }
  TempDir dir;
};

TEST_F(ToolTest, ConvertsAndExports) {
  int status = -1;
  const std::string video = dir / "loop.avi";
  EXPECT_EQ(Tool("export " + Quote(LoopingAnimation()) + " " + Quote(video), status), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_name,nb_frames -of csv=p=0 " + Quote(video)),
            "rawvideo,4\n");
  const std::string gif = dir / "loop.gif";
  EXPECT_EQ(Tool("convert " + Quote(video) + " " + Quote(gif), status), "");
  EXPECT_EQ(status, 0);
  // ImageMagick reads four frames of 100 hundredths each.
  EXPECT_EQ(Shell("identify -format '%T %wx%h\\n' " + Quote(gif)), "100 100x100\n100 100x100\n100 100x100\n100 100x100\n");
}

// A step's message with the file and the system's reason.
std::string Named(const char* step, const std::string& file, const char* reason) {
  return std::string(step) + " \"" + file + "\". " + reason;
}

TEST_F(ToolTest, FailuresAreTheirMessagesWithExitCode1) {
  Store(dir / "old.avi", Bytes{'o', 'l', 'd'});
  struct Case {
    std::string arguments, limits, message;
  } cases[] = {
      {"convert " + Quote(dir / "missing.avi") + " " + Quote(dir / "x.gif"), "", avimsg::OpenFile},
      {"export " + Quote(LoopingAnimation()) + " " + Quote(dir / "no/folder.avi"), "",
       Named(avimsg::CreateFile, dir / "no/folder.avi", "No such file or directory")},
      // Nothing at all can be written: the stream's RIFF header is refused.
      {"export " + Quote(LoopingAnimation()) + " " + Quote(dir / "old.avi"), "ulimit -f 0; trap '' XFSZ; ",
       Named(avimsg::CreateStream, dir / "old.avi", "File too large")},
      // 512 bytes: the header list with the stream's format does not fit.
      {"export " + Quote(LoopingAnimation()) + " " + Quote(dir / "old.avi"), "ulimit -f 1; trap '' XFSZ; ",
       Named(avimsg::SetFormat, dir / "old.avi", "File too large")},
      // The file system takes no more than 16 KiB: a later frame cannot be written.
      {"export " + Quote(LoopingAnimation()) + " " + Quote(dir / "old.avi"), "ulimit -f 32; trap '' XFSZ; ",
       Named(avimsg::AddFrame, dir / "old.avi", "File too large")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    int status = -1;
    EXPECT_EQ(Tool(c.arguments, status, c.limits), c.message + "\n");
    EXPECT_EQ(status, 1);
  }
  EXPECT_EQ(Load(dir / "old.avi"), (Bytes{'o', 'l', 'd'})) << "a failed export leaves the file that was there";
  EXPECT_FALSE(std::filesystem::exists(dir / "x.gif"));
  int status = -1;
  Tool("play " + Quote(LoopingAnimation()), status);
  EXPECT_EQ(status, 2) << "usage";
}

}  // namespace
}  // namespace avitest
