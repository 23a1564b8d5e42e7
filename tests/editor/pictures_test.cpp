// The pictures of the editor: every tool button, the menu items that have
// a button, the main window's image list, the window icon and the splash.
#include <QAction>
#include <QImage>
#include <QToolButton>
#include <functional>
#include <set>

#include "editor/LoadingDlg.h"
#include "editor_support.h"
#include "platform/ui/ImgList.h"

namespace editortest {
namespace {

// The fixed pixel ratio of 1.0 keeps the result at the asked size in plain pixels, also on a
// scaled screen. The common ARGB32 format lets two results be compared with == pixel by pixel. A
// null icon gives an empty image, for which Opaque counts 0.
QImage Render(const QIcon& icon, int size = 16, QIcon::Mode mode = QIcon::Normal) {
  return icon.pixmap(QSize(size, size), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Half transparent pixels count too, as any alpha above 0 will do. The tests ask for more than 16,
// which on a 16 x 16 picture is more than one pixel in sixteen.
int Opaque(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
  return count;
}

int ColouredPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // The distance between the strongest and the weakest channel tells colour from grey.
      // (200,190,180) has 20 and passes as grey, (200,170,170) has 30 and counts as coloured.
      // Alpha is not looked at.
      count += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 24;
    }
  return count;
}

// Goes depth first and visits a parent before its children. The item passed in is not visited
// itself, so a walk from the menu's root starts with the top menus.
void WalkItems(TMenuItem* item, const std::function<void(TMenuItem*)>& visit) {
  for (Integer i = 0; i < item->Count(); ++i) {
    visit(item->Items(i));
    WalkItems(item->Items(i), visit);
  }
}

TEST_F(EditorTest, EveryToolButtonOfEveryWindowShowsItsPictureGreyedWhileDisabled) {
  StartAndShow();
  Application->ProcessMessages();
  std::set<TToolButton*> seen;
  int greyed = 0;
  for (Integer f = 0; f < Application->FormCount(); ++f) {
    TForm* form = Application->Forms(f);
    for (Integer c = 0; c < form->ComponentCount(); ++c) {
      auto* button = dynamic_cast<TToolButton*>(form->Components(c));
      // Separators and dividers are tool buttons as well, but have no picture to check.
      if (!button || button->Style() == tbsSeparator || button->Style() == tbsDivider) continue;
      SCOPED_TRACE(form->Caption() + ": " + button->Hint() + " (" + button->Caption() + ")");
      seen.insert(button);
      auto* tool = static_cast<QToolButton*>(button->Widget());
      EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonIconOnly);
      const QImage picture = Render(tool->icon());
      ASSERT_EQ(picture.size(), QSize(16, 16));
      EXPECT_GT(Opaque(picture), 16);
      // A hidden button has its icon checked above and is in the seen set, but a grab of it would
      // not be what a user sees.
      if (!button->Showing()) continue;
      // As the user sees it: a button that is off, or on a bar that is off,
      // shows a grey picture.
      const QImage shown = tool->grab().toImage().convertToFormat(QImage::Format_ARGB32);
      // Qt answers false here also when a parent is disabled, so a button on a disabled tool bar
      // takes this branch whatever its own state.
      if (!tool->isEnabled()) {
        ++greyed;
        EXPECT_EQ(ColouredPixels(shown), 0);
        EXPECT_EQ(Render(tool->icon(), 16, QIcon::Disabled).size(), QSize(16, 16));
      } else if (ColouredPixels(picture) > 0) {
        // Only an icon with colour of its own can prove that the enabled button is not greyed.
        EXPECT_GT(ColouredPixels(shown), 0);
      }
    }
  }
  // The walk met the three tool bars of the main window and the preview's.
  for (TToolButton* button : {Rozora->CreateButton, Rozora->CloseButton, Rozora->PenButton, Rozora->FillButton,
                              Rozora->TextButton, Rozora->GlobalOption, Rozora->ScanButton, GifPreview->RunGif,
                              GifPreview->OptionButton})
    EXPECT_TRUE(seen.count(button)) << button->Hint();
  // Without a project the preview's buttons, Save and the GIF tools are off.
  EXPECT_GT(greyed, 0);
  EXPECT_FALSE(GifPreview->RunGif->Enabled());
}

TEST_F(EditorTest, TheMenuItemsWithAButtonShowTheButtonsPicture) {
  StartAndShow();
  TRozora& r = *Rozora;
  TGifPreview& p = *GifPreview;
  const std::pair<TMenuItem*, TToolButton*> pairs[] = {
      {r.Create1, r.CreateButton}, {r.Open1, r.OpenButton}, {r.Save1, r.SaveButton},
      {r.GIFWizard1, r.WizardButton}, {r.MapofGIF1, r.ImportButton}, {r.Optimizepalette1, r.OptimizeButton},
      {r.Close1, r.CloseButton}, {r.Undo1, r.UndoButton}, {r.Redo1, r.RedoButton}, {r.Cut1, r.CutButton},
      {r.Copy1, r.CopyButton}, {r.Paste1, r.PasteButton}, {r.Delete2, r.DeleteButton},
      {r.Insertfromfile1, r.ImportFrameButton}, {r.Export1, r.ExportFrameButton}, {r.Scan1, r.ScanButton},
      {r.Extensions1, r.ExtensButton}, {r.Globalpalette1, r.GlobalOption}, {r.About1, r.ToolButton2},
      {r.Addframe1, p.AddButton}, {r.Edit1, p.EditButton}, {r.Delete1, p.DelButton},
      {r.Frameoption1, p.OptionButton}};
  // Remembers the items checked in pairs, so that the walk over the whole menu below leaves them
  // out.
  std::set<TMenuItem*> paired;
  for (const auto& [item, button] : pairs) {
    SCOPED_TRACE(item->Caption());
    paired.insert(item);
    const QImage picture = Render(item->Action()->icon());
    EXPECT_GT(Opaque(picture), 16);
    // The whole images are compared, so a menu item with a similar but different picture fails.
    EXPECT_EQ(picture, Render(static_cast<QToolButton*>(button->Widget())->icon()));
  }
  // Items without a button show no picture, or one of the set.
  WalkItems(r.MainMenu1->Root(), [&](TMenuItem* item) {
    // The return ends this visit only; WalkItems still goes on to the item's children.
    if (paired.count(item) || item->IsLine()) return;
    SCOPED_TRACE(item->Caption());
    const QIcon icon = item->Action()->icon();
    if (!icon.isNull()) {
      EXPECT_GT(Opaque(Render(icon)), 16);
    }
  });
}

TEST_F(EditorTest, TheImageListHoldsTheTreesPicturesAtTheirIndices) {
  Start();
  TImageList& list = *Rozora->ImageList1;
  // These places are fixed by number. A picture inserted before index 12, for example, would shift
  // all the later ones and break this table.
  const std::pair<Integer, const char*> fixed[] = {{0, "frame"},         {12, "palette"},  {24, "graphic-control"},
                                                   {25, "plain-text"},   {26, "comment"},  {27, "loop"},
                                                   {28, "application"}};
  for (const auto& [index, name] : fixed) EXPECT_EQ(list.Name(index), name) << index;
  for (Integer i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(list.Name(i));
    // IndexOf gives one index for a name, so if two places shared a name, at least one of them
    // would fail here.
    EXPECT_EQ(list.IndexOf(list.Name(i)), i) << "one place per picture";
    EXPECT_GT(Opaque(Render(list.Icon(i))), 16);
  }
  // The pictures that the coming windows ask for by name.
  for (const char* name : {"text", "select", "picker", "first", "options", "add-frame", "edit-frame",
                           "delete-frame", "import-frame", "export-frame"})
    EXPECT_GE(list.IndexOf(name), 0) << name;
  // Compares addresses: the bars must share the main window's list itself, not hold an equal one.
  for (TToolBar* bar : {Rozora->ToolBar1, Rozora->ToolBar3, Rozora->ToolBar4, GifPreview->ToolBar1})
    EXPECT_EQ(bar->Images(), &list);
  EXPECT_EQ(Rozora->MainMenu1->Images(), &list);
}

TEST_F(EditorTest, TheWindowsCarryTheProgramsIcon) {
  Start();
  const QImage icon = Render(NamedPicture("pelisko"), 32);
  // Stops the test if the named picture is empty, because empty windows' icons would then match it
  // and prove nothing.
  ASSERT_GT(Opaque(icon), 0);
  for (TForm* form : std::initializer_list<TForm*>{Rozora, GifPreview, CreateGIFForm, OpenWizForm, SaveJPEGForm})
    EXPECT_EQ(Render(form->Widget()->windowIcon(), 32), icon) << form->Caption();
}

TEST_F(EditorTest, TheSplashWindowShowsTheProgramsPictureUnderItsTitles) {
  Start();
  TLoadForm splash;
  splash.Show();
  Application->ProcessMessages();
  TBitmap* picture = splash.Image1->Picture()->Bitmap();
  EXPECT_EQ(picture->GetWidth(), 397);
  EXPECT_EQ(picture->GetHeight(), 237);
  EXPECT_TRUE(splash.Image1->Stretch());
  EXPECT_EQ(splash.Image1->Align(), alClient);
  // RGB32 has no alpha to consider, and the masks below cut the pixel down to its 24 colour bits.
  const QImage shown = splash.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The picture fills the panel inside its lowered edge: many colours, and
  // no teal of the bare panel.
  std::set<QRgb> colours;
  int teal = 0;
  // The margin of 4 pixels leaves out the lowered edge. Taking every second pixel of every second
  // row looks at about a quarter of them, which is enough to find bare panel.
  for (int y = 4; y < shown.height() - 4; y += 2)
    for (int x = 4; x < shown.width() - 4; x += 2) {
      colours.insert(shown.pixel(x, y));
      teal += (shown.pixel(x, y) & 0xFFFFFF) == 0x008080;
    }
  EXPECT_GT(colours.size(), 40u);
  EXPECT_EQ(teal, 0);
  // The titles lie over the picture: white text where the title stands.
  for (TLabel* title : {splash.Label1, splash.Label3}) {
    // The label's Left and Top are used directly as positions in the picture of the whole window.
    // That holds while the label's parent begins at the window's top left corner.
    int white = 0;
    for (int y = title->Top(); y < title->Top() + title->Height(); ++y)
      for (int x = title->Left(); x < title->Left() + title->Width(); ++x)
        white += (shown.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, 50) << title->Caption();
  }
}

}  // namespace
}  // namespace editortest
