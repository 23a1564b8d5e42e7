// gifdump --streamline HEX and --merge: the file it saves shows what the
// original shows, its lines describe that file, and a bad option is a
// usage error.
#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <string>

#include "gif/GIFImage.h"
#include "image_support.h"
#include "optimize_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGifdump = fs::path(PELISKO_BIN) / "gifdump";

std::string ReadText(const fs::path& path) {
  const gifcheck::Bytes bytes = gifcheck::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The lines without the colour counts, which a written table rounds up to
// a power of two.
std::string WithoutTableSizes(const std::string& lines) {
  // Replaces the number after either word by an underscore, so "global 16" and "global 13" both
  // become "global _".
  std::string out;
  for (size_t i = 0; i < lines.size();) {
    bool replaced = false;
    for (const std::string word : {"global ", "local "}) {
      size_t end = i + word.size();
      // A word not followed by a digit is left alone and copied character by character below.
      if (lines.compare(i, word.size(), word) != 0 || end >= lines.size() ||
          !std::isdigit(static_cast<unsigned char>(lines[end])))
        continue;
      while (end < lines.size() && std::isdigit(static_cast<unsigned char>(lines[end]))) ++end;
      out += word + "_";
      i = end;
      replaced = true;
      break;
    }
    if (!replaced) out += lines[i++];
  }
  return out;
}

}  // namespace

// Runs gifdump with each option set, then checks the saved file twice: it must play like the
// source file, and dumping it again without options must print the same lines apart from table
// sizes.
TEST(OptimizeTool, GifdumpOptimisesBeforeSaving) {
  const fs::path folder = gifcheck::SharedData("conformance");
  if (folder.empty()) GTEST_SKIP() << "shared test data (testdata/conformance) is absent";
  ASSERT_TRUE(fs::exists(kGifdump)) << kGifdump;
  gifcheck::TempDir dir;
  const fs::path file = folder / "animated_transparent_frame_restoreprev_loop.gif";
  // "--merge" has to be the last entry of a set, because the check below looks at back() only.
  const std::vector<std::vector<std::string>> optionSets = {
      {"--streamline", "19"}, {"--streamline", "1f"}, {"--merge"}, {"--streamline", "1F", "--merge"}};
  for (const auto& options : optionSets) {
    SCOPED_TRACE(options.front() + " " + options.back());
    std::vector<std::string> argv = {kGifdump.string(), file.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--save", (dir / "saved.gif").string()});
    ASSERT_EQ(gifcheck::Run(argv, (dir / "out.txt").string(), (dir / "err.txt").string()), 0);
    EXPECT_EQ(ReadText(dir / "err.txt"), "");
    auto original = optcheck::Load(gifcheck::ReadFile(file));
    auto saved = optcheck::Load(gifcheck::ReadFile(dir / "saved.gif"));
    EXPECT_EQ(optcheck::Difference(optcheck::Play(*original), optcheck::Play(*saved)), "");
    const bool merged = options.back() == "--merge";
    // After merging, frame 1 must have no local colours of its own. Without merging it must have
    // some exactly when the source frame has some.
    EXPECT_EQ(saved->Images->FrameAt(1)->LocalTable->UsedEntries() == 0, merged ||
              original->Images->FrameAt(1)->LocalTable->UsedEntries() == 0);
    // The lines describe the saved file.
    ASSERT_EQ(gifcheck::Run({kGifdump.string(), (dir / "saved.gif").string()}, (dir / "again.txt").string()), 0);
    // The first output came from the image in memory, the second from the written file, whose
    // tables may be larger; hence sizes are masked in both.
    EXPECT_EQ(WithoutTableSizes(ReadText(dir / "out.txt")), WithoutTableSizes(ReadText(dir / "again.txt")));
  }
  // Each of these must end with exit code 2 and a message starting with "usage:", rather than
  // being read as far as it makes sense. The runs above show that hex digits are taken in either
  // case.
  for (const char* bad : {"", "x1", "100", "1f!"}) {
    SCOPED_TRACE(std::string("options \"") + bad + "\"");
    EXPECT_EQ(gifcheck::Run({kGifdump.string(), file.string(), "--streamline", bad}, "", (dir / "err.txt").string()),
              2);
    EXPECT_EQ(ReadText(dir / "err.txt").substr(0, 6), "usage:");
  }
}
