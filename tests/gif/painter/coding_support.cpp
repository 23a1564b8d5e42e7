/*
 * Reads whole files into memory and gathers, from several folders, the GIF paths that the save and
 * load comparisons run over, leaving out notes and licence texts.
 */
#include "gif/painter/coding_support.h"

#include <algorithm>

#include "SharedData.h"

namespace fs = std::filesystem;

std::vector<Byte> ReadBytes(const fs::path& path) {
  TFileStream file(path.string(), fmOpenRead);
  std::vector<Byte> bytes(size_t(file.Size()));
  if (!bytes.empty()) file.ReadBuffer(bytes.data(), Integer(bytes.size()));
  return bytes;
}

std::vector<fs::path> KeptFiles() {
  std::vector<fs::path> folders = {fs::path(PELISKO_TEST_DATA) / "fuzz" / "gif_image"};
  for (const char* sub : {"conformance", "malformed"})
    folders.push_back(fs::path(SharedTestData("")) / sub);
  std::vector<fs::path> files = PeerMadeGIFs();
  for (const fs::path& folder : folders) {
    // Iterating over a folder that does not exist would throw, so an absent one is passed over.
    if (!fs::is_directory(folder)) continue;
    for (const auto& item : fs::directory_iterator(folder))
      if (item.is_regular_file() && item.path().extension() != ".md" && item.path().filename() != "LICENSE" &&
          item.path().filename() != "COPYING")
        files.push_back(item.path());
  }
  // Directory iteration has no fixed order; sorting the full paths gives each run the same
  // sequence.
  std::sort(files.begin(), files.end());
  return files;
}
