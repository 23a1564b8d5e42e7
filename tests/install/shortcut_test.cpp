// The desktop shortcut: its name, its content and how it is written.
#include <sys/stat.h>

#include <filesystem>

#include "installer_support.h"
#include "platform/services/ShellLink.h"

namespace installtest {
namespace {

using Shortcut = FormTest;

// Counting starts at the plain name, then (1), (2) and so on, and the first gap is used. With the
// plain name and (2) taken, the new entry becomes (1), and with only (1) taken it gets the plain
// name.
TEST_F(Shortcut, TakesTheFirstFreeNumberedName) {
  struct Case {
    std::vector<std::string> Existing;
    std::string Expected;
  };
  const Case cases[] = {
      {{}, "Pelisko.desktop"},
      {{"Pelisko.desktop"}, "Pelisko(1).desktop"},
      {{"Pelisko.desktop", "Pelisko(1).desktop"}, "Pelisko(2).desktop"},
      {{"Pelisko.desktop", "Pelisko(2).desktop"}, "Pelisko(1).desktop"},
      {{"Pelisko(1).desktop"}, "Pelisko.desktop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("expected " + c.Expected);
    // The index, found from the element's position in the array, gives each case a folder of its
    // own, so files of one case cannot take names in the next. It works because the loop variable
    // is a reference into the array and not a copy.
    const std::string desktop = Root() + "/desk" + std::to_string(&c - cases);
    std::filesystem::create_directories(desktop);
    for (const std::string& name : c.Existing) WriteFile(desktop + "/" + name, "old");
    // The name is passed without an extension; the number and ".desktop" are added to it.
    Form().MakeShortcut("/opt/Tavrel/Pelisko/Pelisko", desktop + "/Pelisko");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(desktop)) {
      (void)entry;
      ++files;
    }
    // Exactly one file more than before, and the old ones still hold "old": nothing was
    // overwritten and nothing was left over.
    EXPECT_EQ(files, c.Existing.size() + 1);
    for (const std::string& name : c.Existing) EXPECT_EQ(ReadFile(desktop + "/" + name), "old") << name;
    const std::string text = ReadFile(desktop + "/" + c.Expected);
    EXPECT_NE(text.find("Exec=\"/opt/Tavrel/Pelisko/Pelisko\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Path=/opt/Tavrel/Pelisko/\n"), std::string::npos) << text;
  }
}

TEST_F(Shortcut, IsAnExecutableDesktopEntry) {
  std::filesystem::create_directories(Desktop());
  Form().MakeShortcut("/opt/Tavrel/Pelisko/Pelisko", Desktop() + "/Pelisko");
  const std::string file = Desktop() + "/Pelisko.desktop";
  // The whole text is compared, so the order of the keys is fixed too, and there is no Icon line
  // for a program without an icon.
  EXPECT_EQ(ReadFile(file),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Pelisko\n"
            "Exec=\"/opt/Tavrel/Pelisko/Pelisko\"\n"
            "Path=/opt/Tavrel/Pelisko/\n");
  struct stat st;
  // The mode is read only after stat has succeeded, since st is not initialised before that.
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(Shortcut, ShowsTheIconInstalledBesideItsProgram) {
  std::filesystem::create_directories(Desktop());
  const std::string folder = Root() + "/with icon";
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/Pelisko", "#!/bin/sh\n");
  // This shortcut is called Plain so that the one made after the icon exists still finds the name
  // Pelisko free and needs no number.
  Form().MakeShortcut(folder + "/Pelisko", Desktop() + "/Plain");
  EXPECT_EQ(ReadFile(Desktop() + "/Plain.desktop").find("Icon="), std::string::npos) << "no icon beside it yet";

  WriteFile(folder + "/Pelisko.svg", "<svg/>");
  Form().MakeShortcut(folder + "/Pelisko", Desktop() + "/Pelisko");
  EXPECT_EQ(ReadFile(Desktop() + "/Pelisko.desktop"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Pelisko\n"
            "Exec=\"" + folder + "/Pelisko\"\n"
            "Path=" + folder + "/\n"
            "Icon=" + folder + "/Pelisko.svg\n");
  // A program named with an extension has its icon by the same name.
  WriteFile(folder + "/Editor.exe", "");
  WriteFile(folder + "/Editor.svg", "<svg/>");
  EXPECT_EQ(ProgramIcon(folder + "/Editor.exe"), folder + "/Editor.svg");
  // A path that ends in a slash names no program, so there is no icon to look for.
  EXPECT_EQ(ProgramIcon(folder + "/"), "");
}

// Exec values are escaped twice, first for the quoted argument and then for the string in the
// file, while Path gets only the second step. One backslash in the folder thus becomes four in
// Exec and two in Path. A percent sign is doubled in Exec alone, where it would otherwise start a
// field code. A leading space needs \s in Path, but not in Exec, where the quote comes first.
TEST_F(Shortcut, EscapesEveryValueAsTheFormatRequires) {
  struct Case {
    std::string Folder;
    std::string Exec;  // the Exec value as written
    std::string Path;
  };
  const Case cases[] = {
      {"/opt/My Apps", R"("/opt/My Apps/Pelisko")", "/opt/My Apps/"},
      {"/opt/a\"b", R"("/opt/a\\"b/Pelisko")", "/opt/a\"b/"},
      {"/opt/$HOME`x`", R"("/opt/\\$HOME\\`x\\`/Pelisko")", "/opt/$HOME`x`/"},
      {"/opt/back\\slash", R"("/opt/back\\\\slash/Pelisko")", R"(/opt/back\\slash/)"},
      {"/opt/50%", R"("/opt/50%%/Pelisko")", "/opt/50%/"},
      {"/opt/line\nExec=rm -rf ~", R"("/opt/line\nExec=rm -rf ~/Pelisko")", R"(/opt/line\nExec=rm -rf ~/)"},
      {"/opt/tab\there;x|y&z", "\"/opt/tab\\there;x|y&z/Pelisko\"", "/opt/tab\\there;x|y&z/"},
      {" /lead", R"(" /lead/Pelisko")", R"(\s/lead/)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Folder);
    // The link is only turned into text here and never saved, so the odd folders need not exist.
    TShellLink link;
    link.SetPath(c.Folder + "/Pelisko");
    link.SetWorkingDirectory(c.Folder + "/");
    const std::string text = link.Text();
    // The line ends on both sides make the match cover the whole line, so extra characters before
    // or after the value fail it.
    EXPECT_NE(text.find("\nExec=" + c.Exec + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPath=" + c.Path + "\n"), std::string::npos) << text;
    // Nothing but the five keys: no value breaks out onto a line of its own.
    size_t lines = 0;
    // A raw line end in the "/opt/line" case would push the count above five.
    for (char ch : text) lines += ch == '\n';
    EXPECT_EQ(lines, 5u) << text;
  }
}

TEST_F(Shortcut, AShortcutThatCannotBeWrittenRaises) {
  // No desktop folder.
  EXPECT_THROW(Form().MakeShortcut("/opt/Tavrel/Pelisko/Pelisko", Root() + "/missing/Pelisko"),
               EFCreateError);
  // An existing entry is never replaced, even through a link.
  std::filesystem::create_directories(Desktop());
  // The link points to a file that does not exist. A plain create would follow it and make that
  // file, which the last check rules out.
  std::filesystem::create_symlink(Root() + "/elsewhere", Desktop() + "/taken.desktop");
  TShellLink link;
  link.SetPath("/x");
  EXPECT_THROW(link.Save(Desktop() + "/taken.desktop"), EFCreateError);
  EXPECT_FALSE(std::filesystem::exists(Root() + "/elsewhere"));
}

}  // namespace
}  // namespace installtest
