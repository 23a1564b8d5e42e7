// The user's folders from the environment and the desktop's folder names.
#include <pwd.h>
#include <unistd.h>

#include "platform/services/Registry.h"
#include "platform/services/UserFolders.h"
#include "services_support.h"

namespace servicestest {
namespace {

using Folders = ServicesTest;

// Each case sets both variables and checks the home folder, the configuration folder and the
// store's path, which must follow the latter. An empty or relative XDG_CONFIG_HOME is ignored in
// favour of .config in the home folder, and doubled or trailing slashes are dropped from the home
// path.
TEST_F(Folders, TheConfigurationFolderFollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> home, config;
    const char* homeFolder;
    const char* configFolder;
  };
  for (const Case& c : {Case{"/h/user", std::nullopt, "/h/user", "/h/user/.config"},
                        Case{"/h/user/", "", "/h/user", "/h/user/.config"},
                        Case{"/h//user", "/c/conf", "/h/user", "/c/conf"},
                        Case{"/h/user", "relative/conf", "/h/user", "/h/user/.config"}}) {
    SetEnv("HOME", c.home);
    SetEnv("XDG_CONFIG_HOME", c.config);
    // This reads home without a check, so every case has to give one; config may be absent.
    SCOPED_TRACE(*c.home + " " + c.config.value_or("(none)"));
    EXPECT_EQ(UserHomeFolder(), c.homeFolder);
    EXPECT_EQ(UserConfigFolder(), c.configFolder);
    EXPECT_EQ(TRegIniFile::StoreFileName(), std::string(c.configFolder) + "/Pelisko/registry.ini");
  }
  // An empty HOME counts as none, and the effective user's account entry answers instead.
  SetEnv("HOME", "");
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(UserHomeFolder(), user->pw_dir) << "without HOME the password database names the home folder";
}

TEST_F(Folders, TheDesktopIsTheOneTheUsersFolderListNames) {
  struct Case {
    const char* line;
    std::string desktop;
  };
  const std::string home = Home();
  // A path must be absolute or start with $HOME as a whole name, so $HOMEWARD is refused. Refused,
  // empty and missing entries give Desktop in the home folder.
  for (const Case& c : {Case{"", home + "/Desktop"},
                        Case{"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", home + "/Schreibtisch"},
                        Case{"XDG_DESKTOP_DIR=$HOME/Bare", home + "/Bare"},
                        Case{"XDG_DESKTOP_DIR=\"$HOME\"", home},
                        Case{"XDG_DESKTOP_DIR=\"/srv//desk/\"", "/srv/desk"},
                        Case{"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"", home + "/My \"Desk\""},
                        Case{"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", home + "/Desktop"},
                        Case{"XDG_DESKTOP_DIR=\"relative\"", home + "/Desktop"},
                        Case{"XDG_DESKTOP_DIR=\"\"", home + "/Desktop"},
                        Case{"XDG_DESKTOP_DIR=\"$HOMEWARD/x\"", home + "/Desktop"}}) {
    SCOPED_TRACE(c.line);
    std::filesystem::create_directories(Home() + "/.config");
    // Each case writes the same file anew, so the answer must follow the file and not be
    // remembered from an earlier call. The leading comment line has to be skipped.
    WriteFile(Home() + "/.config/user-dirs.dirs", std::string("# written by xdg-user-dirs-update\n") + c.line + "\n");
    EXPECT_EQ(UserDesktopFolder(), c.desktop);
  }
}

}  // namespace
}  // namespace servicestest
