// The settings store: keys, values and the machine's well-known folders.
#include <unistd.h>

#include <filesystem>

#include "platform/services/Registry.h"
#include "services_support.h"

namespace servicestest {
namespace {

using Registry = ServicesTest;

TEST_F(Registry, KeysOpenOnlyWhenTheyExistUnlessCreated) {
  TRegIniFile registry("Software");
  EXPECT_EQ(registry.CurrentPath(), "Software");
  // The name is looked up below the current key, so this asks for Software\Tavrel.
  EXPECT_FALSE(registry.OpenKey("Tavrel", false));
  EXPECT_EQ(registry.CurrentPath(), "Software") << "a failed open keeps the current key";
  ASSERT_TRUE(registry.OpenKey("Tavrel", true));
  registry.WriteString("Options", "Name", "value");
  // A second object finds the value, so a write reaches the shared store while its writer still
  // exists.
  TRegIniFile other("Software");
  EXPECT_TRUE(other.OpenKey("tavrel", false)) << "key names ignore case";
  EXPECT_EQ(other.ReadString("OPTIONS", "name", "none"), "value");
  EXPECT_EQ(other.ReadString("Options", "Other", "none"), "none");
  // Changing the root drops the current key, so the path opened next starts at the new root.
  other.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(other.CurrentPath(), "");
  EXPECT_FALSE(other.OpenKey("Software\\Tavrel", false)) << "each root has its own keys";
}

TEST_F(Registry, ValuesSurviveTheFileWhateverTheyHold) {
  // The characters that the file itself uses as syntax: equals sign, backslash, line ends and
  // brackets.
  const std::string tricky = "a=b\\c\nd]e\r[f]";
  {
    TRegIniFile registry("Software");
    registry.OpenKey("Tavrel\\Pelisko", true);
    registry.WriteString("Odd=Section", "odd=name", tricky);
    registry.WriteString("", "Plain", "plain");
  }
  TRegIniFile registry("Software");
  ASSERT_TRUE(registry.OpenKey("Tavrel\\Pelisko", false));
  EXPECT_EQ(registry.ReadString("Odd=Section", "odd=name", ""), tricky);
  EXPECT_EQ(registry.ReadString("", "Plain", ""), "plain");
  const std::string file = ReadFile(TRegIniFile::StoreFileName());
  EXPECT_EQ(TRegIniFile::StoreFileName(), Home() + "/.config/Pelisko/registry.ini");
  // A value with an empty section stands under the key's own heading, where the key's backslashes
  // have become slashes.
  EXPECT_NE(file.find("[HKEY_CURRENT_USER/Software/Tavrel/Pelisko]\nPlain=plain\n"), std::string::npos)
      << file;
}

TEST_F(Registry, WellKnownFoldersAnswerFromThisMachine) {
  TRegIniFile machine("Software");
  machine.SetRootKey(HKEY_LOCAL_MACHINE);
  // Nothing has created these keys, yet they open without the create flag. Each name opens below
  // the one before it, so the order matters.
  for (const char* key : {"SOFTWARE", "Microsoft", "Windows"}) EXPECT_TRUE(machine.OpenKey(key, false)) << key;
  // The superuser gets the shared folder, other users one in their home; the default given here
  // must not come back.
  EXPECT_EQ(machine.ReadString("CurrentVersion", "ProgramFilesPath", "C:"),
            geteuid() == 0 ? "/opt" : Home() + "/.local/opt");

  TRegIniFile user("Software");
  for (const char* key : {"Microsoft", "Windows", "CurrentVersion", "Explorer"})
    EXPECT_TRUE(user.OpenKey(key, false)) << key;
  EXPECT_EQ(user.ReadString("Shell Folders", "Desktop", "C:\\"), Home() + "/Desktop");
  // A written value takes the place of the machine's own answer. Personal has no such answer, so
  // the caller's default returns.
  user.WriteString("Shell Folders", "Desktop", "/elsewhere");
  EXPECT_EQ(user.ReadString("Shell Folders", "Desktop", "C:\\"), "/elsewhere");
  EXPECT_EQ(user.ReadString("Shell Folders", "Personal", "C:\\"), "C:\\");
}

TEST_F(Registry, TheDesktopFollowsTheUsersFolderSettings) {
  std::filesystem::create_directories(Home() + "/.config");
  WriteFile(Home() + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  TRegIniFile user("Software");
  // One call opens several levels. The Desktop value read below it comes from the user's folder
  // list, with $HOME replaced.
  user.OpenKey("Microsoft\\Windows\\CurrentVersion\\Explorer", false);
  EXPECT_EQ(user.ReadString("Shell Folders", "Desktop", ""), Home() + "/Schreibtisch");
}

TEST_F(Registry, SettingsKeepIntegersAndBooleansAsText) {
  {
    TRegIniFile settings("Software\\Tavrel\\Pelisko");
    settings.WriteInteger("Option", "Heigth", 400);
    settings.WriteBool("Option", "ShowOpenWiz", false);
    // Text that is no number, for the integer read below.
    settings.WriteString("Option", "Left", "junk");
  }
  TRegIniFile settings("Software\\Tavrel\\Pelisko");
  EXPECT_EQ(settings.ReadString("Option", "Heigth", ""), "400");
  EXPECT_EQ(settings.ReadString("Option", "ShowOpenWiz", ""), "0");
  EXPECT_EQ(settings.ReadInteger("Option", "Heigth", 1), 400);
  // The default is the opposite of the stored value, so false can only come from the store.
  EXPECT_FALSE(settings.ReadBool("Option", "ShowOpenWiz", true));
  EXPECT_EQ(settings.ReadInteger("Option", "Left", 600), 600) << "unreadable gives the default";
  EXPECT_EQ(settings.ReadInteger("Option", "Top", 400), 400) << "missing gives the default";
  EXPECT_TRUE(settings.ReadBool("Option", "Missing", true));
}

TEST_F(Registry, ASettingsStoreThatCannotBeWrittenRaises) {
  // A file where the store's folder should be.
  std::filesystem::create_directories(Home() + "/.config");
  // A plain file in the folder's place stops the superuser too, whom missing write permission
  // would not.
  FILE* blocker = fopen((Home() + "/.config/Pelisko").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  fclose(blocker);
  TRegIniFile settings("Software\\Tavrel\\Pelisko");
  // Making the object succeeds; the write is what raises, so a setting is not lost silently.
  EXPECT_THROW(settings.WriteInteger("Option", "Width", 600), EWriteError);
}

}  // namespace
}  // namespace servicestest
