// The global palette window: the grid's geometry, its painting, the read-out
// and the change of a colour, on real projects.
#include <QToolButton>
#include <filesystem>

#include "editor/FrameOptionDlg.h"
#include "editor/core/PaletteGrid.h"
#include "editor_support.h"
#include "gif/GIFSubImage.h"
#include "SharedData.h"

namespace editortest {
namespace {

// The layout of the grid in the 403 x 148 box and where its edges lie.
TEST(PaletteGridTest, LayoutForEveryTableSize) {
  struct Case {
    Integer count, rows, cols, cellWidth, cellHeight, left, top;
  };
  for (const Case c : {Case{256, 16, 16, 25, 9, 1, 2}, Case{216, 14, 16, 25, 10, 1, 4},
                       Case{20, 4, 5, 80, 37, 1, 0}, Case{2, 1, 2, 201, 148, 0, 0}, Case{1, 1, 1, 403, 148, 0, 0}}) {
    const TPaletteGrid grid = TPaletteGrid::Layout(c.count, 403, 148);
    SCOPED_TRACE(c.count);
    EXPECT_EQ(grid.GridRows, c.rows);
    EXPECT_EQ(grid.GridCols, c.cols);
    EXPECT_EQ(grid.CellWidth, c.cellWidth);
    EXPECT_EQ(grid.CellHeight, c.cellHeight);
    EXPECT_EQ(grid.GridLeft, c.left);
    EXPECT_EQ(grid.GridTop, c.top);
    // The first and the last colour's cells, the column just right of the
    // grid and the row just below it.
    EXPECT_EQ(grid.IndexAt(c.left, c.top), 0);
    const TRect last = grid.Cell(c.count - 1);
    EXPECT_EQ(grid.IndexAt(last.Right - 1, last.Bottom - 1), c.count - 1);
    EXPECT_EQ(grid.IndexAt(grid.GridRight(), c.top), -1);
    EXPECT_EQ(grid.IndexAt(c.left, grid.GridBottom()), -1);
    EXPECT_EQ(grid.IndexAt(c.left - 1, c.top), -1);
    EXPECT_EQ(grid.IndexAt(c.left, c.top - 1), -1);
  }
}

TEST(PaletteGridTest, CellsPastTheLastColourAndTinyBoxesReadAsOutside) {
  const TPaletteGrid web = TPaletteGrid::Layout(216, 403, 148);
  // The last row holds colours 208 to 215 and then 8 empty cells.
  EXPECT_EQ(web.IndexAt(web.Cell(215).Left, web.Cell(215).Top), 215);
  for (Integer empty = 216; empty < 224; ++empty)
    EXPECT_EQ(web.IndexAt(web.Cell(empty).Left + 1, web.Cell(empty).Top + 1), -1) << empty;
  // Cells of no height: every point is outside.
  const TPaletteGrid flat = TPaletteGrid::Layout(256, 403, 10);
  EXPECT_EQ(flat.CellHeight, 0);
  EXPECT_EQ(flat.IndexAt(5, 5), -1);
}

TEST(PaletteGridTest, APaintDrawsOnlyTheCellsThatMeetItsClip) {
  const TPaletteGrid grid = TPaletteGrid::Layout(256, 403, 148);
  const TPaletteGrid::TCells cells = grid.CellsMeeting({100, 50, 200, 80});
  EXPECT_EQ(cells.FirstRow, (50 - 2) / 9);
  EXPECT_EQ(cells.FirstCol, (100 - 1) / 25);
  EXPECT_EQ(cells.Right, 200);
  EXPECT_EQ(cells.Bottom, 80);
  const TPaletteGrid::TCells all = grid.CellsMeeting({0, 0, 403, 148});
  EXPECT_EQ(all.FirstRow, 0);
  EXPECT_EQ(all.FirstCol, 0);
  EXPECT_EQ(all.Right, 401) << "the margin right of the grid is not drawn";
  EXPECT_EQ(all.Bottom, 146);
}

TEST(PaletteGridTest, TheReadOutOfAColour) {
  struct Case {
    Integer index, color;
    const char* texts[6];
  };
  for (const Case& c : {Case{5, 0xFF0000, {"Index:5", "Color:clBlue", "Red:0", "Green:0", "Blue:255", "Hex:0000FF"}},
                        Case{200, 0x563412, {"Index:200", "Color:$00563412", "Red:18", "Green:52", "Blue:86", "Hex:123456"}},
                        Case{-1, 0, {"Index:", "Color:", "Red:", "Green:", "Blue:", "Hex:"}}}) {
    const TPaletteReadout readout = PaletteReadout(c.index, c.color);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(readout.Texts[i], c.texts[i]);
  }
}

class PaletteTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    if (LoopingAnimation().empty()) GTEST_SKIP() << kNoStandIn;
    Sample = Work() + "/loop.gif";
    std::filesystem::copy_file(LoopingAnimation(), Sample);
    // A project file of the user's own, which saving may replace (the copy keeps the shared file's mode).
    std::filesystem::permissions(Sample, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    StartAndShow({Sample});
    Rozora->GlobalOption->Click();
    ASSERT_NE(FrameOptionForm, nullptr);
    Application->ProcessMessages();
  }
  static TGIFColorMap& CopysTable() { return GifPreview->PreviewCopy()->GlobalColorTable(); }
  static TColor SurfacePixel(Integer x, Integer y) {
    return FrameOptionForm->PaintBoxPalette->Surface().Canvas()->Pixels(x, y);
  }
  // Gives the preview's copy a global table of n colours (colour i is
  // (i, 255 - i, i / 2)) and lays the window out for it.
  static void ShowTableOf(Integer n) {
    TRGBTable rgb{};
    for (Integer i = 0; i < n; ++i) rgb[i] = {Byte(i), Byte(255 - i), Byte(i / 2)};
    CopysTable().LoadRGBTable(rgb, n);
    FrameOptionForm->ShowColorMap(&CopysTable());
  }
  static TColor Colour(Integer i) { return RGB(Byte(i), Byte(255 - i), Byte(i / 2)); }
  std::string Sample;
};

TEST_F(PaletteTest, TheExitButtonShowsTheMainWindowsPicture) {
  TToolButton* exit = FrameOptionForm->ExitButton;
  EXPECT_EQ(exit->ImageIndex(), Rozora->ImageList1->IndexOf("close"));
  EXPECT_FALSE(static_cast<QToolButton*>(exit->Widget())->icon().isNull());
  EXPECT_EQ(exit->Width(), 52);
}

// As the window first shows at its normal size, the grid fills its box and
// every colour's cell is painted, before any hover or resize.
TEST_F(PaletteTest, TheGridIsPaintedWhenTheWindowFirstShows) {
  TPaintBox* box = FrameOptionForm->PaintBoxPalette;
  ASSERT_TRUE(FrameOptionForm->Showing());
  const Integer count = CopysTable().UsedEntries();
  ASSERT_GT(count, 1);
  ASSERT_TRUE(FrameOptionForm->HasColorMap);
  const TPaletteGrid& grid = FrameOptionForm->Grid;
  const TPaletteGrid fitting = TPaletteGrid::Layout(count, box->ClientWidth(), box->ClientHeight());
  EXPECT_EQ(grid.CellWidth, fitting.CellWidth);
  EXPECT_EQ(grid.CellHeight, fitting.CellHeight);
  ASSERT_GT(grid.CellHeight, 1);
  for (Integer i = 0; i < count; ++i) {
    const TRect cell = grid.Cell(i);
    EXPECT_EQ(SurfacePixel((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2),
              ColorToRGB(CopysTable().GetEntry(i)))
        << "cell " << i;
  }
}

TEST_F(PaletteTest, TheGridShowsEveryColourInASunkenCell) {
  EXPECT_EQ(FrameOptionForm->Caption(), "Gif global palette");
  TPaintBox* box = FrameOptionForm->PaintBoxPalette;
  for (Integer n : {256, 216, 20, 2, 1}) {
    SCOPED_TRACE(n);
    ShowTableOf(n);
    const TPaletteGrid& grid = FrameOptionForm->Grid;
    ASSERT_TRUE(FrameOptionForm->HasColorMap);
    EXPECT_EQ(grid.CellWidth, box->ClientWidth() / grid.GridCols);
    for (Integer i = 0; i < grid.GridRows * grid.GridCols; ++i) {
      const TRect cell = grid.Cell(i);
      const Integer cx = (cell.Left + cell.Right) / 2, cy = (cell.Top + cell.Bottom) / 2;
      if (i >= n) {
        EXPECT_EQ(SurfacePixel(cx, cy), ColorToRGB(box->Color())) << "empty cell " << i;
        continue;
      }
      ASSERT_EQ(SurfacePixel(cx, cy), Colour(i)) << i;
      if (grid.CellHeight > 6 && grid.CellWidth > 3) {
        EXPECT_EQ(SurfacePixel(cell.Left, cell.Top), ColorToRGB(cl3DDkShadow)) << i;
        EXPECT_EQ(SurfacePixel(cell.Right - 1, cell.Bottom - 1), ColorToRGB(cl3DLight)) << i;
        EXPECT_EQ(SurfacePixel(cell.Left + 1, cell.Top + 1), Colour(i)) << "inside the edge " << i;
      }
    }
    // Outside the grid, the margins keep the box's colour.
    if (grid.GridLeft > 0) {
      EXPECT_EQ(SurfacePixel(0, grid.GridTop + 1), ColorToRGB(box->Color()));
    }
  }
}

TEST_F(PaletteTest, ABoxTooSmallForCellsShowsOnlyItsColour) {
  // A box 20 pixels high: 16 rows of cells 1 pixel high.
  TPaintBox* box = FrameOptionForm->PaintBoxPalette;
  FrameOptionForm->SetClientSize(FrameOptionForm->ClientWidth(),
                                 FrameOptionForm->ClientHeight() - box->ClientHeight() + 20);
  Application->ProcessMessages();
  ShowTableOf(256);
  ASSERT_LT(FrameOptionForm->Grid.CellHeight, 2) << "box height " << box->ClientHeight();
  for (Integer y = 0; y < box->ClientHeight(); y += 3)
    for (Integer x = 0; x < box->ClientWidth(); x += 7)
      ASSERT_EQ(SurfacePixel(x, y), ColorToRGB(box->Color())) << x << "," << y;
}

TEST_F(PaletteTest, ThePointerReadsOutTheColourUnderIt) {
  ShowTableOf(216);
  const TPaletteGrid& grid = FrameOptionForm->Grid;
  TPaintBox* box = FrameOptionForm->PaintBoxPalette;
  const auto panels = [] {
    std::vector<std::string> texts;
    for (Integer i = 0; i < 6; ++i) texts.push_back(FrameOptionForm->StatusBar1->Panels(i)->Text());
    return texts;
  };
  const TRect cell = grid.Cell(100);
  box->MouseMove(0, cell.Left, cell.Top);
  EXPECT_EQ(panels(), (std::vector<std::string>{"Index:100", "Color:$00329B64", "Red:100", "Green:155",
                                                "Blue:50", "Hex:649B32"}));
  const std::vector<std::string> labels{"Index:", "Color:", "Red:", "Green:", "Blue:", "Hex:"};
  box->MouseMove(0, grid.GridRight(), cell.Top);
  EXPECT_EQ(panels(), labels) << "the column right of the grid";
  box->MouseMove(0, grid.Cell(220).Left + 1, grid.Cell(220).Top + 1);
  EXPECT_EQ(panels(), labels) << "an empty cell";
}

TEST_F(PaletteTest, AnEditedColourShowsInTheProjectThePreviewAndTheSavedFile) {
  // Frame 0 of the sample uses global colour 1 at its first pixel.
  TGIFSubImage* frame = Rozora->Project.Image()->Images->FrameAt(0);
  const Integer used = frame->Pixels()[0];
  FrameOptionForm->ShowColorMap(&CopysTable());
  const TRect cell = FrameOptionForm->Grid.Cell(used);
  Dialogs().ExpectColorDialog(clBlue);
  FrameOptionForm->PaintBoxPalette->MouseUp(mbLeft, 0, cell.Left + 2, cell.Top + 2);
  EXPECT_EQ(CopysTable().GetEntry(used), clBlue);
  EXPECT_EQ(Rozora->Project.Image()->GlobalColorTable().GetEntry(used), clBlue);
  EXPECT_EQ(SurfacePixel((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2), clBlue);
  // The still picture of the preview is rendered again in the new colour.
  EXPECT_EQ(GifPreview->FrameImage->Picture()->Bitmap()->Canvas()->Pixels(0, 0), clBlue);
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->FrameAt(0)->RenderedBitmap()->Canvas()->Pixels(0, 0), clBlue);
  Rozora->SaveButton->Click();
  TGIFImage back;
  back.LoadFromFile(Sample);
  EXPECT_EQ(back.GlobalColorTable().GetEntry(used), clBlue);
}

TEST_F(PaletteTest, ACancelledDialogAndClicksOutsideChangeNothing) {
  FrameOptionForm->ShowColorMap(&CopysTable());
  const TColor before = CopysTable().GetEntry(3);
  const TRect cell = FrameOptionForm->Grid.Cell(3);
  Dialogs().ExpectColorDialog(std::nullopt);
  FrameOptionForm->PaintBoxPalette->MouseUp(mbRight, 0, cell.Left, cell.Top);
  EXPECT_EQ(CopysTable().GetEntry(3), before);
  // No dialog opens for the margin right of the grid: an unexpected one fails.
  FrameOptionForm->PaintBoxPalette->MouseUp(mbLeft, 0, FrameOptionForm->Grid.GridRight(), cell.Top);
  EXPECT_EQ(Dialogs().Pending(), 0u);
}

TEST_F(PaletteTest, AFreshCopyOrAClosedProjectNeverLeavesAStaleTable) {
  ShowTableOf(20);
  // Another command gives the preview a fresh copy: the window paints and
  // reads the new copy's table, laid out for its colours.
  GifPreview->SetCopy(Rozora->Project.Image());
  const Integer count = CopysTable().UsedEntries();
  FrameOptionForm->PaintBoxPalette->Repaint();
  EXPECT_EQ(FrameOptionForm->Grid.Count, count);
  const TRect cell = FrameOptionForm->Grid.Cell(count - 1);
  FrameOptionForm->PaintBoxPalette->MouseMove(0, cell.Left, cell.Top);
  EXPECT_EQ(FrameOptionForm->StatusBar1->Panels(0)->Text(), "Index:" + IntToStr(count - 1));
  EXPECT_EQ(SurfacePixel(cell.Left + 2, cell.Top + 2), CopysTable().GetEntry(count - 1));
  // Closing the project empties the box; pointing and clicking do nothing.
  Rozora->CloseProject();
  EXPECT_FALSE(FrameOptionForm->HasColorMap);
  TPaintBox* box = FrameOptionForm->PaintBoxPalette;
  EXPECT_EQ(SurfacePixel(cell.Left + 2, cell.Top + 2), ColorToRGB(box->Color()));
  box->MouseMove(0, cell.Left, cell.Top);
  EXPECT_EQ(FrameOptionForm->StatusBar1->Panels(0)->Text(), "Index:");
  box->MouseUp(mbLeft, 0, cell.Left, cell.Top);
  box->Repaint();
}

TEST_F(PaletteTest, OpeningAnotherProjectLaysTheGridOutForItsTable) {
  const std::string two = TransparentStill();
  if (two.empty())
    GTEST_SKIP() << kNoStandIn;
  Rozora->OpenProjectFile(two);
  EXPECT_EQ(FrameOptionForm->Grid.Count, 2);
  EXPECT_EQ(FrameOptionForm->Grid.GridRows, 1);
  EXPECT_EQ(FrameOptionForm->Grid.GridCols, 2);
  // The command brings the open window forward instead of making another.
  TFrameOptionForm* open = FrameOptionForm;
  Rozora->GlobalOption->Click();
  EXPECT_EQ(FrameOptionForm, open);
  FrameOptionForm->ExitButton->Click();
  Application->ProcessMessages();
  EXPECT_EQ(FrameOptionForm, nullptr);
  Rozora->Globalpalette1->Click();
  EXPECT_NE(FrameOptionForm, nullptr) << "the menu item opens the window too";
}

}  // namespace
}  // namespace editortest
