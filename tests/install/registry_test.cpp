// The settings store: keys, values and the machine's well-known folders.
#include <unistd.h>

#include <filesystem>

#include "installer_support.h"
#include "platform/services/Registry.h"

namespace installtest {
namespace {

using Settings = InstallerTest;

// A second object on the same root sees what the first one wrote while that one is still open, so
// a written value does not wait for its writer to be destroyed.
TEST_F(Settings, KeysOpenOnlyWhenTheyExistUnlessCreated) {
  TRegIniFile registry("Software");
  EXPECT_EQ(registry.CurrentPath(), "Software");
  EXPECT_FALSE(registry.OpenKey("Tavrel", false));
  EXPECT_EQ(registry.CurrentPath(), "Software") << "a failed open keeps the current key";
  // The key is created this time, and it has to be open before the write below, hence the ASSERT.
  ASSERT_TRUE(registry.OpenKey("Tavrel", true));
  registry.WriteString("Options", "Name", "value");
  TRegIniFile other("Software");
  EXPECT_TRUE(other.OpenKey("tavrel", false)) << "key names ignore case";
  EXPECT_EQ(other.ReadString("OPTIONS", "name", "none"), "value");
  EXPECT_EQ(other.ReadString("Options", "Other", "none"), "none");
  // Changing the root also drops the current key. The next open therefore starts at the top and
  // has to spell out "Software" again.
  other.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(other.CurrentPath(), "");
  EXPECT_FALSE(other.OpenKey("Software\\Tavrel", false)) << "each root has its own keys";
}

TEST_F(Settings, ValuesSurviveTheFileWhateverTheyHold) {
  // Each of these characters could be mistaken for part of the file's own syntax: the equals sign,
  // the backslash, the line ends and the brackets.
  const std::string tricky = "a=b\\c\nd]e\r[f]";
  {
    TRegIniFile registry("Software");
    registry.OpenKey("Tavrel\\Pelisko", true);
    registry.WriteString("Odd=Section", "odd=name", tricky);
    // An empty section puts the value directly under the open key, which is why the header checked
    // below ends at Pelisko.
    registry.WriteString("", "Plain", "plain");
  }
  TRegIniFile registry("Software");
  ASSERT_TRUE(registry.OpenKey("Tavrel\\Pelisko", false));
  EXPECT_EQ(registry.ReadString("Odd=Section", "odd=name", ""), tricky);
  EXPECT_EQ(registry.ReadString("", "Plain", ""), "plain");
  const std::string file = ReadFile(TRegIniFile::StoreFileName());
  EXPECT_EQ(TRegIniFile::StoreFileName(), Home() + "/.config/Pelisko/registry.ini");
  EXPECT_NE(file.find("[HKEY_CURRENT_USER/Software/Tavrel/Pelisko]\nPlain=plain\n"), std::string::npos)
      << file;
}

TEST_F(Settings, WellKnownFoldersAnswerFromThisMachine) {
  TRegIniFile machine("Software");
  machine.SetRootKey(HKEY_LOCAL_MACHINE);
  // Each open goes one level down from the key before it. The list begins with SOFTWARE because
  // SetRootKey has cleared the path given to the constructor.
  for (const char* key : {"SOFTWARE", "Microsoft", "Windows"}) EXPECT_TRUE(machine.OpenKey(key, false)) << key;
  EXPECT_EQ(machine.ReadString("CurrentVersion", "ProgramFilesPath", "C:"),
            geteuid() == 0 ? "/opt" : Home() + "/.local/opt");

  TRegIniFile user("Software");
  // This object keeps its first root and is already in Software, so its walk starts one level
  // lower than the one above.
  for (const char* key : {"Microsoft", "Windows", "CurrentVersion", "Explorer"})
    EXPECT_TRUE(user.OpenKey(key, false)) << key;
  EXPECT_EQ(user.ReadString("Shell Folders", "Desktop", "C:\\"), Home() + "/Desktop");
  // A stored value takes precedence over the folder worked out from the machine. "Personal" has
  // neither here, so the caller's default comes back.
  user.WriteString("Shell Folders", "Desktop", "/elsewhere");
  EXPECT_EQ(user.ReadString("Shell Folders", "Desktop", "C:\\"), "/elsewhere");
  EXPECT_EQ(user.ReadString("Shell Folders", "Personal", "C:\\"), "C:\\");
}

TEST_F(Settings, TheDesktopFollowsTheUsersFolderSettings) {
  std::filesystem::create_directories(Home() + "/.config");
  // $HOME is written literally, so the reader has to expand it to give the full path expected
  // below.
  WriteFile(Home() + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  TRegIniFile user("Software");
  user.OpenKey("Microsoft\\Windows\\CurrentVersion\\Explorer", false);
  EXPECT_EQ(user.ReadString("Shell Folders", "Desktop", ""), Home() + "/Schreibtisch");
}

}  // namespace
}  // namespace installtest
