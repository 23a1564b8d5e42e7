// The texts of the windows show whole in the installed fonts: each is
// measured with its widget's font against the room the widget gives it, on
// a project of 5000 frames.
#include <QAbstractItemView>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "editor_support.h"
#include "gif_support.h"
#include "editor/ExtensTypeDlg.h"
#include "editor/ExtensionsDlg.h"
#include "editor/FrameOptionDlg.h"
#include "editor/MapDlg.h"

namespace editortest {
namespace {

// One text as a window shows it: the width it needs and the width it has.
struct TShownText {
  std::string Where, Text;
  int Needed = 0, Given = 0;
};

// A status panel's text, drawn 2 pixels inside its 2-pixel frame, in the
// part of the panel that lies inside the bar.
TShownText PanelText(const std::string& where, TStatusBar& bar, Integer panel) {
  Integer left = 0, right = 0;
  bar.PanelBounds(panel, left, right);
  const std::string text = bar.Panels(panel)->Text();
  const int needed = QFontMetrics(bar.Widget()->font()).horizontalAdvance(QString::fromStdString(text));
  return {where, text, needed, std::min<int>(right, bar.Widget()->width()) - left - 6};
}

// The closed combo box's current entry, drawn a pixel inside its text field.
TShownText ComboText(const std::string& where, TComboBox& box) {
  auto* combo = static_cast<QComboBox*>(box.Widget());
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.frame = combo->hasFrame();
  option.subControls = QStyle::SC_All;
  const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
  return {where, combo->currentText().toStdString(), combo->fontMetrics().horizontalAdvance(combo->currentText()),
          field.width() - 2};
}

// An item of a tree or table, as its delegate sizes it, in its cell inside
// the view's viewport.
TShownText ItemText(const std::string& where, QAbstractItemView& view, const QModelIndex& index) {
  const QRect cell = view.visualRect(index);
  return {where, index.data().toString().toStdString(), view.sizeHintForIndex(index).width(),
          std::min(cell.right() + 1, view.viewport()->width()) - std::max(cell.left(), 0)};
}

// A button or radio button: its text and picture beside each other.
TShownText ButtonText(const std::string& where, QAbstractButton& button) {
  return {where, button.text().toStdString(), button.sizeHint().width(), button.width()};
}

class TextsTest : public EditorTest {
protected:
  // Frames 2 x 2 in four colours, each with a graphic control block, the
  // first after a looping block; the global table holds 0x87CDEA.
  static void WriteFrames(const std::string& path, int count) {
    giftest::GifSpec spec;
    spec.width = spec.height = 2;
    spec.global = {{0x87, 0xCD, 0xEA}, {0, 0, 0}, {255, 255, 255}, {10, 20, 30}};
    spec.loop = 0;
    for (int i = 0; i < count; ++i) spec.frames.push_back({2, 2, {}, {giftest::Control(1, false, true, 5, 3)}});
    const giftest::Bytes bytes = giftest::WriteGif(spec);
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(TextsTest, EveryTextShowsWholeInTheRoomItsWidgetGivesIt) {
  const std::string file = Work() + "/frames.gif";
  WriteFrames(file, 5000);
  StartAndShow({file});
  ASSERT_EQ(Rozora->Project.FrameCount(), 5000);
  std::vector<TShownText> shown;

  // The status bar's frame counter and the preview's frame list.
  TStatusBar& status = *Rozora->StatusBar;
  shown.push_back(PanelText("frame counter, first frame", status, 1));
  GifPreview->FrameList->Choose(4996);
  Application->ProcessMessages();
  shown.push_back(ComboText("frame list", *GifPreview->FrameList));
  GifPreview->FrameList->Choose(4999);
  shown.push_back(PanelText("frame counter, last frame", status, 1));
  EXPECT_EQ(status.Panels(1)->Text(), " Frame 5000 of 5000");

  // The extension explorer: a frame's node, its children, and the
  // properties of its graphic control block; the first frame's loop.
  Rozora->Extensions1->Click();
  ASSERT_NE(ExtensionsForm, nullptr);
  Application->ProcessMessages();
  TTreeView& tree = *ExtensionsForm->ExtenTree;
  auto* treeWidget = static_cast<QTreeWidget*>(tree.Widget());
  for (Integer frame : {0, 4999}) {
    tree.SetSelected(tree.Root(frame));
    tree.SetSelected(tree.Root(frame)->Item(0));
    Application->ProcessMessages();
    QTreeWidgetItem* root = treeWidget->topLevelItem(frame);
    treeWidget->scrollToItem(root->child(0));
    shown.push_back(ItemText("explorer tree", *treeWidget, treeWidget->indexFromItem(root)));
    for (int c = 0; c < root->childCount(); ++c)
      shown.push_back(ItemText("explorer tree", *treeWidget, treeWidget->indexFromItem(root->child(c))));
  }
  EXPECT_EQ(tree.Root(4999)->Item(0)->Text(), "Graphic Control Extension");
  auto* list = static_cast<QTableWidget*>(ExtensionsForm->ListViewInfo->Widget());
  ASSERT_EQ(list->rowCount(), 5);
  for (int row = 0; row < list->rowCount(); ++row)
    for (int column = 0; column < 2; ++column)
      shown.push_back(ItemText("property list", *list, list->model()->index(row, column)));

  // The extension-type chooser.
  for (TRadioButton* radio : {ExtensType->CommentRB, ExtensType->GraphContrExt, ExtensType->NetscapeLoop})
    shown.push_back(ButtonText("extension type", *static_cast<QAbstractButton*>(radio->Widget())));

  // The global palette's read-out over the colour 0x87CDEA.
  Rozora->GlobalOption->Click();
  ASSERT_NE(FrameOptionForm, nullptr);
  Application->ProcessMessages();
  FrameOptionForm->ShowColorMap(&GifPreview->PreviewCopy()->GlobalColorTable());
  const TRect cell = FrameOptionForm->Grid.Cell(0);
  FrameOptionForm->PaintBoxPalette->MouseMove(0, cell.Left + 1, cell.Top + 1);
  ASSERT_EQ(FrameOptionForm->StatusBar1->Panels(5)->Text(), "Hex:87CDEA");
  for (Integer panel = 0; panel < 6; ++panel)
    shown.push_back(PanelText("palette read-out", *FrameOptionForm->StatusBar1, panel));

  // The import wizard's buttons, whose captions begin with blanks.
  Rozora->MapofGIF1->Click();
  ASSERT_NE(MapForm, nullptr);
  Application->ProcessMessages();
  for (TSpeedButton* button : {MapForm->InsertButton, MapForm->DelButton, MapForm->ScanButton}) {
    auto& widget = *static_cast<QToolButton*>(button->Widget());
    shown.push_back(ButtonText("import wizard", widget));
    const std::string caption = button->Caption();
    EXPECT_EQ(widget.text().trimmed().toStdString(), caption.substr(caption.find_first_not_of(' ')));
  }
  EXPECT_EQ(MapForm->InsertButton->Caption(), "                Add") << "the caption stays as it is";

  for (const TShownText& text : shown)
    EXPECT_LE(text.Needed, text.Given) << text.Where << ": \"" << text.Text << "\"";
}

}  // namespace
}  // namespace editortest
