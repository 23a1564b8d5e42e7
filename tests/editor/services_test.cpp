// The editor's services: the main window's while it lives, and before and
// after it the answers without one, so that no window reaches a main window
// that has gone.
#include <gtest/gtest.h>

#include <string>

#include "editor/EditorServices.h"
#include "editor_support.h"

namespace {

using editortest::EditorTest;

// Services that answer their name as the status.
class NamedServices : public TEditorServices {
public:
  explicit NamedServices(std::string name) : name_(std::move(name)) {}
  std::string Status() override { return name_; }

private:
  std::string name_;
};

void ExpectNoMainWindow() {
  EXPECT_EQ(EditorImages(), nullptr);
  EXPECT_EQ(EditorStatus(), "");
  EXPECT_EQ(EditorDrawingTool(), TToolKind::Cursor);
  EXPECT_FALSE(EditorConfirmReplace(true));
  EXPECT_FALSE(EditorShowFrameEditor());
  // Told to nobody.
  EditorShowStatus("nobody");
  EditorShowMessage("nobody");
  EditorEnableUndo(true);
  EXPECT_EQ(EditorStatus(), "");
}

}  // namespace

TEST_F(EditorTest, TheServicesAreTheMainWindowsWhileItLives) {
  ExpectNoMainWindow();
  Start();
  EXPECT_EQ(EditorImages(), Rozora->ImageList1);
  EXPECT_EQ(EditorStartDir(), Rozora->StartDir);
  EditorShowStatus("told");
  EXPECT_EQ(Rozora->StatusBar->Panels(1)->Text(), "told");
  EXPECT_EQ(EditorStatus(), "told");
  EditorEnableUndo(true);
  EXPECT_TRUE(Rozora->UndoButton->Enabled());
  EXPECT_TRUE(Rozora->Undo1->Enabled());
  Finish();
  ExpectNoMainWindow();
}

TEST(EditorServices, RemovingOtherServicesKeepsTheInstalledOnes) {
  NamedServices first("first"), second("second");
  InstallEditorServices(first);
  EXPECT_EQ(EditorStatus(), "first");
  InstallEditorServices(second);
  RemoveEditorServices(first);
  EXPECT_EQ(EditorStatus(), "second");
  RemoveEditorServices(second);
  EXPECT_EQ(EditorStatus(), "");
}
