// Extraction of the archive: entries, folders, the overwrite prompt,
// progress, damaged archives and entries that would leave the target.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "installer_support.h"
#include "platform/uiservices/VCLZip.h"

namespace installtest {
namespace {

namespace fs = std::filesystem;

// Points zip_ at an archive in the work folder and records the progress it reports. One zip_
// serves the whole test, so a test that extracts several times keeps its settings and must clear
// the target itself between runs.
class Extraction : public InstallerTest {
protected:
  void SetUp() override {
    InstallerTest::SetUp();
    // The bare name has to lead to the same file as Archive(), where the tests write the archive.
    zip_.ZipName = "Pelisko.dat";
    zip_.DestDir = Target();
    zip_.RecreateDirs = true;
    zip_.DoAll = true;
    zip_.OnFilePercentDone = [this](TPersistent* sender, Integer percent) {
      EXPECT_EQ(sender, &zip_);
      // A report of 0 opens a new list, so the number of lists is the number of files that
      // reported a start.
      if (percent == 0) filePercents_.emplace_back();
      ASSERT_FALSE(filePercents_.empty()) << "a file's progress must start at 0";
      filePercents_.back().push_back(percent);
    };
    zip_.OnTotalPercentDone = [this](TPersistent*, Integer percent) { totalPercents_.push_back(percent); };
  }
  std::string Target() const { return Root() + "/target"; }
  std::string Archive() const { return Work() + "/Pelisko.dat"; }

  // Every file below the target with its data.
  std::map<std::string, std::string> Files() const {
    // Folders get a trailing slash and empty data, which tells an empty folder from an empty file.
    std::map<std::string, std::string> files;
    // A missing target gives the same empty map as an empty one; a test that cares about the
    // difference asks fs::exists as well.
    if (!fs::exists(Target())) return files;
    for (const auto& entry : fs::recursive_directory_iterator(Target()))
      files[fs::relative(entry.path(), Target()).string() + (entry.is_directory() ? "/" : "")] =
          entry.is_directory() ? "" : ReadFile(entry.path().string());
    return files;
  }

  TVCLZip zip_;
  std::vector<std::vector<Integer>> filePercents_;
  std::vector<Integer> totalPercents_;
};

const std::string kBig(300000, 'x');  // several chunks

TEST_F(Extraction, StoredDeflatedNestedAndEmptyEntries) {
  MakeZip(Archive(), {{"Pelisko", "#!/bin/sh\n", true, false, S_IFREG | 0755},
                      {"readme.txt", "stored text", false},
                      {"data/", "", true, true},
                      {"data/deep/er/big.bin", kBig, true},
                      {"data/empty.txt", ""},
                      {"empty-folder/", "", true, true}});
  // Only files count: the entries "data/" and "empty-folder/" are created but not included in the
  // 4.
  EXPECT_EQ(zip_.ExtractFiles(), 4);
  // "data/deep/" and "data/deep/er/" have no entries of their own; they are made because big.bin
  // needs them.
  const std::map<std::string, std::string> expected = {
      {"Pelisko", "#!/bin/sh\n"}, {"readme.txt", "stored text"}, {"data/", ""},
      {"data/deep/", ""},         {"data/deep/er/", ""},          {"data/deep/er/big.bin", kBig},
      {"data/empty.txt", ""},     {"empty-folder/", ""}};
  EXPECT_EQ(Files(), expected);
  struct stat st;
  ASSERT_EQ(stat((Target() + "/Pelisko").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the program stays executable";
}

TEST_F(Extraction, ProgressRunsFromZeroToHundredPerFileAndInTotal) {
  // The unpacked sizes are 300000, 0 and 600000 bytes. The total counts unpacked bytes: the last
  // file deflates to very little, so with packed sizes the first would end far above 33 percent.
  MakeZip(Archive(), {{"a.bin", kBig, false}, {"b/empty", ""}, {"c.bin", kBig + kBig, true}});
  EXPECT_EQ(zip_.ExtractFiles(), 3);
  // The empty file has a list too, so it must report both 0 and 100 although it has no data to
  // copy.
  ASSERT_EQ(filePercents_.size(), 3u);
  for (const auto& percents : filePercents_) {
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  }
  EXPECT_GT(filePercents_[0].size(), 2u) << "a large file reports on its way";
  ASSERT_FALSE(totalPercents_.empty());
  EXPECT_EQ(totalPercents_.front(), 0);
  EXPECT_EQ(totalPercents_.back(), 100);
  EXPECT_TRUE(std::is_sorted(totalPercents_.begin(), totalPercents_.end()));
  // The first file is a third of the bytes.
  EXPECT_NE(std::find(totalPercents_.begin(), totalPercents_.end(), 33), totalPercents_.end());
}

TEST_F(Extraction, WithoutFoldersEveryFileLandsInTheTarget) {
  // Without folders only the last part of a name is kept, so "dir/sub/one" becomes "one" and the
  // entry "dir/" creates nothing.
  zip_.RecreateDirs = false;
  MakeZip(Archive(), {{"dir/", "", true, true}, {"dir/sub/one", "1"}, {"two", "2"}});
  EXPECT_EQ(zip_.ExtractFiles(), 2);
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"one", "1"}, {"two", "2"}}));
}

TEST_F(Extraction, AnExistingFileIsReplacedOnlyAfterYes) {
  MakeZip(Archive(), {{"keep.txt", "new keep"}, {"replace.txt", "new replace"}, {"fresh.txt", "fresh"}});
  fs::create_directories(Target());
  WriteFile(Target() + "/keep.txt", "old keep");
  WriteFile(Target() + "/replace.txt", "old replace");
  Dialogs().ExpectMessage("The file \"" + Target() + "/keep.txt\" already exists.\nReplace it?", IDNO);
  Dialogs().ExpectMessage("The file \"" + Target() + "/replace.txt\" already exists.\nReplace it?", IDYES);
  // The file kept after No is left out of the count, yet the total below must still reach 100.
  EXPECT_EQ(zip_.ExtractFiles(), 2);
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{
                         {"keep.txt", "old keep"}, {"replace.txt", "new replace"}, {"fresh.txt", "fresh"}}));
  EXPECT_EQ(totalPercents_.back(), 100);
}

TEST_F(Extraction, DamagedArchivesRaiseAndLeaveNoPartialFile) {
  const std::string content = "The quick brown fox jumps over the lazy dog, again and again.";
  struct Case {
    const char* Name;
    std::function<void(std::string&)> Damage;
  };
  const Case cases[] = {
      {"a changed byte in stored data (CRC)",
       [&](std::string& bytes) { bytes[bytes.find(content) + 10] ^= 0x20; }},
      {"the archive cut in half", [](std::string& bytes) { bytes.resize(bytes.size() / 2); }},
      {"the archive cut before its directory end", [](std::string& bytes) { bytes.resize(bytes.size() - 5); }},
      {"not an archive at all", [](std::string& bytes) { bytes = "plain text, no zip"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // zip_ is shared by all cases, so each starts without a target and no overwrite prompt can
    // come up.
    fs::remove_all(Target());
    // second.txt is stored, not deflated, so the damage can find its text in the raw archive.
    // Flipping 0x20 in byte 10 turns "b" into "B": all lengths stay right and only the CRC can
    // tell.
    MakeZip(Archive(), {{"first.txt", "fine"}, {"second.txt", content, false}});
    std::string bytes = ReadFile(Archive());
    c.Damage(bytes);
    WriteFile(Archive(), bytes);
    EXPECT_THROW(zip_.ExtractFiles(), EZipError);
    // Looks only for second.txt and for names with ".part"; that first.txt must not stay behind
    // either is checked by AnEntryThatFailsLeavesTheTargetAsItWas.
    for (const auto& [name, data] : Files()) {
      EXPECT_EQ(name.find(".part"), std::string::npos) << "left behind: " << name;
      EXPECT_NE(name, "second.txt");
    }
  }
}

// Names beside the target, that is in the test's root folder.
std::vector<std::string> Beside(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename().string());
  // A directory iterator promises no order, so the names are sorted to make two listings
  // comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Extraction, AnEntryThatFailsLeavesTheTargetAsItWas) {
  const std::string content = "The quick brown fox jumps over the lazy dog, again and again.";
  // Common file systems allow 255 bytes in a name, so these archives are intact and fail only when
  // the file or folder is created.
  const std::string longName(300, 'n');
  struct Case {
    const char* Name;
    std::vector<ZipItem> Items;
    std::function<void(std::string&)> Damage;
    bool TargetThere;  // the target holds a file that the archive replaces
  };
  const std::vector<Case> cases = {
      {"the second entry's CRC", {{"first.txt", "new first"}, {"second.txt", content, false}},
       [&](std::string& bytes) { bytes[bytes.find(content) + 10] ^= 0x20; }, false},
      {"the second entry's CRC, after a file that replaces one",
       {{"first.txt", "new first"}, {"data/more.txt", "more"}, {"second.txt", content, false}},
       [&](std::string& bytes) { bytes[bytes.find(content) + 10] ^= 0x20; }, true},
      {"a name of 300 characters", {{"first.txt", "new first"}, {"data/" + longName, "x"}}, nullptr, false},
      {"a folder of 300 characters", {{"first.txt", "new first"}, {longName + "/file", "x"}}, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(Target());
    // Stays empty when there is no target, which is also what Files() returns for a missing one.
    std::map<std::string, std::string> before;
    if (c.TargetThere) {
      fs::create_directories(Target());
      WriteFile(Target() + "/first.txt", "old first");
      WriteFile(Target() + "/own.txt", "the user's");
      before = Files();
      // Yes alone must not replace the file: the old first.txt has to be there still when a later
      // entry fails.
      Dialogs().ExpectMessage("The file \"" + Target() + "/first.txt\" already exists.\nReplace it?", IDYES);
    }
    // Taken once the target is set up, so that afterwards both a staging folder and a newly made
    // target would show up as an extra name.
    const auto beside = Beside(Root());
    MakeZip(Archive(), c.Items);
    // The cases with overlong names have no damage function and use the archive as it was made.
    if (c.Damage) {
      std::string bytes = ReadFile(Archive());
      c.Damage(bytes);
      WriteFile(Archive(), bytes);
    }
    EXPECT_THROW(zip_.ExtractFiles(), EZipError);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(fs::exists(Target()), c.TargetThere) << "a target that this run made goes again";
    EXPECT_EQ(Beside(Root()), beside) << "the staging folder is left";
  }
}

// What a setup that is stopped while it extracts leaves: nothing in the
// target, and a staging folder beside it that the next run removes.
TEST_F(Extraction, WhileTheEntriesAreExtractedTheTargetGetsNothing) {
  // The staging folder lies beside the target and is named after it: "target" gives
  // ".target.setup". The name is spelled out here, so a change to the scheme must be made here
  // too.
  const std::string staging = Root() + "/.target.setup";
  // A leftover with nested folders and a file, so removing it has to be recursive.
  fs::create_directories(staging + "/old/deeper");
  WriteFile(staging + "/old/deeper/Pelisko", std::string(100000, 'o'));
  fs::create_directories(Target());
  WriteFile(Target() + "/own.txt", "the user's");
  MakeZip(Archive(), {{"a.txt", "a"}, {"data/big.bin", kBig, false}});
  std::vector<std::map<std::string, std::string>> midway;
  std::vector<std::vector<std::string>> staged;
  // Replaces the recorder set in SetUp, so filePercents_ stays empty in this test.
  zip_.OnFilePercentDone = [&](TPersistent*, Integer percent) {
    // Skipping both ends leaves the reports from the middle of a file. These come from big.bin, by
    // which time a.txt is already staged, as the expected list below shows.
    if (percent == 0 || percent == 100) return;
    midway.push_back(Files());
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(staging))
      names.push_back(fs::relative(entry.path(), staging).string());
    std::sort(names.begin(), names.end());
    staged.push_back(names);
  };
  EXPECT_EQ(zip_.ExtractFiles(), 2);
  ASSERT_FALSE(midway.empty()) << "the large file reports on its way";
  for (const auto& files : midway)
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"own.txt", "the user's"}}));
  EXPECT_EQ(staged.front(), (std::vector<std::string>{"a.txt", "data", "data/big.bin"}))
      << "the earlier run's leftover is removed first";
  // The entries join what the target already held: own.txt is not in the archive and must survive.
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{
                         {"own.txt", "the user's"}, {"a.txt", "a"}, {"data/", ""}, {"data/big.bin", kBig}}));
  EXPECT_FALSE(fs::exists(staging));
}

TEST_F(Extraction, AMissingArchiveOrAnEmptyTargetIsRefused) {
  // No archive has been made yet, so this call fails on the missing file; the second has an
  // archive and fails on the empty target alone.
  EXPECT_THROW(zip_.ExtractFiles(), EZipError);
  MakeZip(Archive(), {{"file", "data"}});
  zip_.DestDir = "";
  EXPECT_THROW(zip_.ExtractFiles(), EZipError);
  // An empty target must not be taken to mean the folder that holds the archive.
  EXPECT_FALSE(fs::exists(Work() + "/file"));
}

TEST_F(Extraction, EntriesThatWouldLeaveTheTargetAreRefusedBeforeAnyWrite) {
  const std::string outside = Root() + "/outside";
  fs::create_directories(outside);
  // The names climb out with "..", at the start, behind a folder and with backslashes, or are
  // absolute, with a slash or a drive letter. The last two are refused for their file type; the
  // data of "link" is the path it would point to.
  const std::vector<ZipItem> unsafe = {
      {"../outside/evil", "x"},
      {"data/../../outside/evil", "x"},
      {"..\\outside\\evil", "x"},
      {Root() + "/outside/evil", "x"},
      {"/etc/evil", "x"},
      {"C:/evil", "x"},
      {"link", outside, true, false, S_IFLNK | 0777},
      {"fifo", "", true, false, S_IFIFO | 0644},
  };
  for (const ZipItem& item : unsafe) {
    SCOPED_TRACE(item.Name);
    fs::remove_all(Target());
    // The acceptable entry comes first, so it would be in the target if entries were checked only
    // as their turn came.
    MakeZip(Archive(), {{"good.txt", "fine"}, item});
    EXPECT_THROW(zip_.ExtractFiles(), EZipError);
    EXPECT_TRUE(Files().empty()) << "nothing is written";
    EXPECT_TRUE(fs::is_empty(outside));
  }
}

TEST_F(Extraction, EntriesThatClashAreNamedBeforeAnyWrite) {
  struct Case {
    std::vector<ZipItem> items;
    std::string refused;  // the entry that the message names first
    std::string other;    // and the one it clashes with
  };
  // A file and a folder of one name clash in either order, and the entry that comes later is the
  // one refused. Names are compared by the path they lead to, so "a//./b.txt" meets "a/b.txt".
  const std::vector<Case> cases = {
      // "twicf" becomes a second "twice" below.
      {{{"first.txt", "1"}, {"twice", "a"}, {"twicf", "b"}}, "twice", "two entries of this name"},
      {{{"x", "file"}, {"x/y", "below the file"}}, "x/y", "\"x\" is a file"},
      {{{"x/y", "below the folder"}, {"x", "file"}}, "x", "\"x/y\" needs a folder"},
      {{{"x", "file"}, {"x", "", true, true}}, "x/", "\"x\" is a file"},
      {{{"a/b.txt", "one"}, {"a//./b.txt", "two"}}, "a//./b.txt", "same file as the entry \"a/b.txt\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    fs::remove_all(Target());
    MakeZip(Archive(), c.items);
    std::string bytes = ReadFile(Archive());
    // Both names have 5 characters, so the lengths and offsets in the archive stay valid. A ZIP
    // file holds each name in the entry's own header and again in the directory, so the loop runs
    // until none is left.
    for (size_t at; (at = bytes.find("twicf")) != std::string::npos;) bytes.replace(at, 5, "twice");
    WriteFile(Archive(), bytes);
    try {
      zip_.ExtractFiles();
      ADD_FAILURE() << "the archive was extracted";
    } catch (const EZipError& e) {
      const std::string message = e.what();
      // The quotes are part of the search; without them "x" would also be found inside "x/y".
      EXPECT_NE(message.find("\"" + c.refused + "\""), std::string::npos) << message;
      EXPECT_NE(message.find(c.other), std::string::npos) << message;
    }
    EXPECT_TRUE(Files().empty()) << "nothing is written";
  }
}

TEST_F(Extraction, ALinkInTheTargetIsNotFollowed) {
  const std::string outside = Root() + "/outside";
  fs::create_directories(outside);
  fs::create_directories(Target());
  // Followed, this link would put sub/evil into the outside folder, although the entry's name
  // itself looks harmless.
  fs::create_directory_symlink(outside, Target() + "/sub");
  WriteFile(outside + "/victim", "precious");
  // Here the last part of the path is the link, so writing through it would change a file outside
  // the target.
  fs::create_symlink(outside + "/victim", Target() + "/victim");
  MakeZip(Archive(), {{"sub/evil", "x"}});
  EXPECT_THROW(zip_.ExtractFiles(), EZipError);
  // A second archive, because the first extraction already ends at "sub/evil" and would never
  // reach this case.
  MakeZip(Archive(), {{"victim", "overwritten"}});
  EXPECT_THROW(zip_.ExtractFiles(), EZipError);
  EXPECT_EQ(ReadFile(outside + "/victim"), "precious");
  // The one name left is "victim" itself, so "evil" was not created there.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace installtest
