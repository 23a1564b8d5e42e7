// The settings store's file: what earlier versions of the store wrote is
// read as it was meant, and what the store writes now they read the same.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/services/IniFile.h"
#include "platform/services/Registry.h"
#include "services_support.h"

namespace servicestest {
namespace {

struct StoredValue {
  HKEY Root;
  const char* Key;
  const char* Section;
  const char* Ident;
  const char* Value;
};

// Values that use every escape of the file, a section that comes twice and
// a name with a backslash, in the order they were written ...
const StoredValue kStored[] = {
    {HKEY_CURRENT_USER, "Software\\Tavrel\\Pelisko", "Option", "Width", "600"},
    {HKEY_CURRENT_USER, "Software\\Tavrel\\Pelisko", "Option", "ShowOpenWiz", "0"},
    {HKEY_CURRENT_USER, "Software\\Tavrel\\Pelisko", "Option", "HomePage", "https://tavrel.example/a;b?q='x'"},
    {HKEY_CURRENT_USER, "Software\\Tavrel\\Pelisko", "Odd=Section]", "odd=name", "a=b\\c\nd]e\r[f]"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", "Shell Folders", "Desktop",
     "/home/user/My Desktop"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "", "ProgramFilesPath", "/srv/programs"},
    {HKEY_CURRENT_USER, "Software\\Tavrel", "", "Name", "  spaced ; \"quoted\" \xc3\xa4\xc3\xb6  "},
    {HKEY_CURRENT_USER, "Software\\Tavrel", "", "Empty", ""},
    {HKEY_CURRENT_USER, "Software\\Tavrel", "", "Window", "maximised"},
    {HKEY_CURRENT_USER, "Software\\Tavrel", "", "Path\\Name", "C:\\Programs\\"},
};

// ... and the file that the store wrote of them when it kept its file
// through QSettings, byte for byte.
const char kStoredFile[] =
    "[HKEY_CURRENT_USER/Software/Microsoft/Windows/CurrentVersion/Explorer/Shell Folders]\n"
    "Desktop=/home/user/My Desktop\n"
    "\n"
    "[HKEY_CURRENT_USER/Software/Tavrel]\n"
    "Empty=\n"
    "Name=  spaced ; \"quoted\" \xc3\xa4\xc3\xb6  \n"
    "Path\\\\Name=C:\\\\Programs\\\\\n"
    "\n"
    "[HKEY_CURRENT_USER/Software/Tavrel/Pelisko/Odd\\eSection\\b]\n"
    "odd\\ename=a=b\\\\c\\nd]e\\r[f]\n"
    "\n"
    "[HKEY_CURRENT_USER/Software/Tavrel/Pelisko/Option]\n"
    "HomePage=https://tavrel.example/a;b?q='x'\n"
    "ShowOpenWiz=0\n"
    "Width=600\n"
    "\n"
    "[HKEY_CURRENT_USER/Software/Tavrel]\n"
    "Window=maximised\n"
    "\n"
    "[HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion]\n"
    "ProgramFilesPath=/srv/programs\n";

using SettingsFile = ServicesTest;

TEST_F(SettingsFile, TheStoreReadsAndWritesTheFileAsItsEarlierVersionsDid) {
  std::filesystem::create_directories(Home() + "/.config/Pelisko");
  WriteFile(TRegIniFile::StoreFileName(), kStoredFile);
  for (const StoredValue& stored : kStored) {
    TRegIniFile registry("Software");
    registry.SetRootKey(stored.Root);
    ASSERT_TRUE(registry.OpenKey(std::string("\\") + stored.Key, false)) << stored.Key;
    EXPECT_EQ(registry.ReadString(stored.Section, stored.Ident, "missing"), stored.Value) << stored.Ident;
  }

  std::filesystem::remove(TRegIniFile::StoreFileName());
  for (const StoredValue& stored : kStored) {
    TRegIniFile registry("Software");
    registry.SetRootKey(stored.Root);
    registry.OpenKey(std::string("\\") + stored.Key, true);
    registry.WriteString(stored.Section, stored.Ident, stored.Value);
  }
  EXPECT_EQ(ReadFile(TRegIniFile::StoreFileName()), kStoredFile);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Home() + "/.config/Pelisko"), {}), 1)
      << "no temporary file is left beside the store";
}

TEST_F(SettingsFile, EveryNameAndValueComesBackFromTheText) {
  // Names that would start a line as a section or a comment, a name
  // without a section, and values with each line end.
  const TIniValues values = {
      {"S/[a", "b]"}, {"S/;b", "c"}, {"S/", "="}, {"S/\\", "\\"}, {"[T]/x", "\r\n"}, {"U/V/w", "[x]"},
  };
  EXPECT_EQ(ParseIni(FormatIni(values)), values) << FormatIni(values);
  // What the text may hold besides: comments, blank lines, lines before the
  // first section or without "=", line ends of either kind, a section given
  // twice, a key given twice, a lone backslash at the end.
  EXPECT_EQ(ParseIni("a=1\n; note\n\n[S]\r\nnoequals\nb=2\r\n[T]\nc=\\q\\\n[S]\nb=3\nd=4"),
            (TIniValues{{"S/b", "3"}, {"S/d", "4"}, {"T/c", "q\\"}}));
}

TEST_F(SettingsFile, WritingAValueUnderAnotherCaseReplacesIt) {
  TRegIniFile registry("Software\\Tavrel\\Pelisko");
  registry.WriteInteger("Option", "width", 600);
  registry.WriteInteger("OPTION", "Width", 800);
  EXPECT_EQ(registry.ReadInteger("Option", "WIDTH", 0), 800);
  EXPECT_EQ(ReadFile(TRegIniFile::StoreFileName()), "[HKEY_CURRENT_USER/Software/Tavrel/Pelisko/Option]\nwidth=800\n");
}

// A write that fails leaves the store as it was: a store that is read-only,
// and one that is there but cannot be read, which a store of the new value
// alone would replace (for the superuser, who reads every file, a folder
// stands in its place).
TEST_F(SettingsFile, AWriteThatFailsLeavesTheStoreAsItWas) {
  TRegIniFile registry("Software\\Tavrel\\Pelisko");
  registry.WriteString("Option", "Width", "600");
  const std::string file = TRegIniFile::StoreFileName();
  const std::string before = ReadFile(file);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_THROW(registry.WriteString("Option", "Width", "800"), EWriteError);
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(registry.ReadString("Option", "Width", ""), "600");

  if (geteuid() != 0) {
    ASSERT_EQ(chmod(file.c_str(), 0200), 0);
    EXPECT_THROW(registry.WriteString("Option", "Height", "400"), EWriteError);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    EXPECT_EQ(ReadFile(file), before);
  }
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  std::filesystem::remove(file);
  std::filesystem::create_directories(file + "/kept");
  EXPECT_THROW(registry.WriteString("Option", "Width", "800"), EWriteError);
  EXPECT_TRUE(std::filesystem::is_directory(file + "/kept"));
  EXPECT_EQ(registry.ReadString("Option", "Width", "none"), "none") << "an unreadable store gives the default";
}

}  // namespace
}  // namespace servicestest
