// Every input kept for a fuzz target (tests/data/fuzz/<target>/: the seeds
// and whatever the fuzzer found) replays through the target's own entry
// without a fault, and so do the shared sample and damaged GIF files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/AviEntries.h"
#include "fuzz/GIFEntries.h"
#include "fuzz/MetafileEntries.h"
#include "fuzz/PictureEntries.h"
#include "SharedData.h"

namespace {

namespace fs = std::filesystem;

using Entry = void (*)(const std::uint8_t*, std::size_t);

struct Target {
  const char* name;
  Entry entry;
};

// Each name must equal the name of a folder of kept inputs, since the first test picks the entry
// by that string alone. A folder without a line here fails the test, while a line without a folder
// goes unnoticed.
const Target kTargets[] = {
    {"gif_decoder", fuzzing::DecodeFrameData},
    {"gif_image", fuzzing::ReadGIFImage},
    {"bmp", fuzzing::ReadBitmap},
    {"ico", fuzzing::ReadIcon},
    {"jpeg", fuzzing::ReadJPEG},
    {"metafile", fuzzing::ReadMetafilePicture},
    {"avi", fuzzing::ReadVideo},
};

const fs::path kKept = fs::path(PELISKO_TEST_DATA) / "fuzz";

// Looks at this one folder without descending into subfolders, and leaves Markdown files out of
// the replay. The sort is needed because directory_iterator promises no order, so failures would
// otherwise be listed differently from one machine to the next.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(folder))
    if (item.is_regular_file() && item.path().extension() != ".md") files.push_back(item.path());
  std::sort(files.begin(), files.end());
  return files;
}

// An empty file is replayed as well: the entry then gets size 0 and a pointer that may be null.
void Replay(Entry entry, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // A std::exception becomes a non-fatal failure that names the file, so the files after it still
  // replay. A crash inside the entry ends the whole run.
  try {
    entry(bytes.data(), bytes.size());
  } catch (const std::exception& e) {
    ADD_FAILURE() << file << ": " << e.what();
  }
}

TEST(FuzzRegression, EveryKeptInputReplaysThroughItsTarget) {
  ASSERT_TRUE(fs::is_directory(kKept)) << kKept;
  for (const auto& folder : fs::directory_iterator(kKept)) {
    if (!folder.is_directory()) continue;
    const std::string name = folder.path().filename().string();
    const auto target = std::find_if(std::begin(kTargets), std::end(kTargets),
                                     [&name](const Target& t) { return name == t.name; });
    // A folder without its entry here would keep its inputs out of the suite.
    ASSERT_NE(target, std::end(kTargets)) << "no entry for the kept inputs of " << name;
    const auto files = FilesIn(folder.path());
    // Without this check a folder holding no inputs would pass, because the loop below would have
    // nothing to replay.
    EXPECT_FALSE(files.empty()) << folder.path();
    for (const fs::path& file : files) Replay(target->entry, file);
  }
}

TEST(FuzzRegression, SharedGIFFilesReplayThroughTheReader) {
  const fs::path shared = fs::path(SharedTestData(""));
  if (!fs::is_directory(shared / "conformance") || !fs::is_directory(shared / "malformed"))
    GTEST_SKIP() << "shared GIF samples not found under " << shared;
  for (const char* folder : {"conformance", "malformed"})
    for (const fs::path& file : FilesIn(shared / folder))
      if (file.extension() == ".gif") Replay(fuzzing::ReadGIFImage, file);
}

}  // namespace
