// The frame editor's drawing: the pointer mapping, every tool through real
// mouse events, the rubber band, the picker, the read-out, the pen and brush
// settings and the zoom commands.
#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <tuple>

#include "frame_editor_support.h"

namespace editortest {
namespace {

constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

TEST_F(FrameEditorTest, OpensOnTheCurrentFrameAtRealSize) {
  OpenEditor();
  EXPECT_EQ(Editor()->Caption(), "Editing frame");
  EXPECT_EQ(Frame().Width(), 40);
  EXPECT_EQ(Frame().Height(), 30);
  EXPECT_EQ(Editor()->ImagePanel->Width(), 48);
  EXPECT_EQ(Editor()->BaseHeight, 38);
  EXPECT_EQ(Editor()->FramePaint->Width(), 40);
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_TRUE(Rozora->CursorlButton->Down());
  EXPECT_TRUE(Rozora->PenButton->Enabled());
  EXPECT_FALSE(Rozora->UndoButton->Enabled());
  EXPECT_EQ(Editor()->PenWidthEdit->Text(), "1");
  EXPECT_EQ(Editor()->ColorShape->BrushColor(), kBlack);
  EXPECT_EQ(Editor()->BrushShape->BrushColor(), kWhite);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(Editor()->StatusBar1->Panels(i)->Text(),
              std::string(std::vector<const char*>{"X", "Y", "Color", "Red", "Green", "Blue", "Hex", ""}[i]));
  // Edit again brings the same editor forward.
  TGifClientForm* first = Editor();
  GifPreview->CurrentFrame = 1;
  GifPreview->EditButtonClick(GifPreview);
  EXPECT_EQ(Editor(), first);
  EXPECT_EQ(Editor()->FrameIndex, 0);
}

// The pen and brush bands: every label shows its whole text, and no control
// covers the next one.
TEST_F(FrameEditorTest, TheBandsControlsStandApart) {
  OpenEditor();
  for (TPanel* band : {Editor()->Panel1, Editor()->Panel2}) {
    ASSERT_GT(band->ControlCount(), 1);
    for (Integer i = 0; i < band->ControlCount(); ++i) {
      TControl* control = band->Controls(i);
      if (dynamic_cast<TLabel*>(control)) {
        EXPECT_GE(control->Width(), control->PreferredWidth());
      }
      if (i > 0) {
        TControl* before = band->Controls(i - 1);
        EXPECT_LE(before->Left() + before->Width(), control->Left()) << "control " << i;
      }
    }
    TControl* last = band->Controls(band->ControlCount() - 1);
    EXPECT_LE(last->Left() + last->Width(), band->Width());
  }
  EXPECT_EQ(Editor()->ColorShape->Width(), 43);
  EXPECT_EQ(Editor()->PenStyleCB->Width(), 145);
  EXPECT_EQ(Editor()->BrushStyleCB->Width(), 137);
}

TEST_F(FrameEditorTest, AFrameWithoutPixelsIsRefused) {
  Rozora->Project.Image()->Images->FrameAt(0)->Reset();
  GifPreview->SetCopy(Rozora->Project.Image());
  Dialogs().ExpectMessage("This frame has no pixels to edit.", IDOK, "Error!");
  GifPreview->EditButtonClick(GifPreview);
  EXPECT_EQ(GifClientForm, nullptr);
}

// Press positions less one; moves and releases as they are; zoomed, the
// frame position is the pointer scaled, halves to even.
TEST_F(FrameEditorTest, ThePointerMapsToFramePixels) {
  OpenEditor();
  Rozora->PenButton->Click();
  FrameMouse().Drag({{10, 7}});
  EXPECT_EQ(Pixel(9, 6), kBlack) << "the pen sets the pixel up and left of the pointer";
  EXPECT_EQ(Pixel(10, 7), kWhite);
  FrameMouse().Move(10, 7);
  EXPECT_EQ(Editor()->StatusBar1->Panels(0)->Text(), "X:10");
  EXPECT_EQ(Editor()->StatusBar1->Panels(1)->Text(), "Y:7");

  Rozora->Scale100B->Click();  // the panel 96 x 76, the frame image 88 x 68
  ASSERT_EQ(Editor()->FramePaint->Width(), 88);
  ASSERT_EQ(Editor()->FramePaint->Height(), 68);
  const struct {
    int X, Y, x, y;
  } cases[] = {
      {44, 34, 20, 15},  // the middle
      {11, 17, 5, 8},    // 7.5 to 8
      {33, 51, 15, 22},  // 22.5 to 22
      {0, 0, 0, 0},      {88, 68, 40, 30},  {-11, -17, -5, -8},
  };
  for (const auto& c : cases) {
    const TPoint p = Editor()->MapPointer(c.X, c.Y);
    EXPECT_EQ(p.X, c.x) << c.X;
    EXPECT_EQ(p.Y, c.y) << c.Y;
  }
  FrameMouse().Move(33, 51);
  EXPECT_EQ(Editor()->StatusBar1->Panels(0)->Text(), "X:15");
  FrameMouse().Drag({{33, 51}});
  EXPECT_EQ(Pixel(14, 21), kBlack) << "a zoomed press maps, then subtracts 1";
}

// Every tool's pixels on the 16-colour frame, against the same shape drawn
// once on a copy of the frame: the rubber bands of the moves leave nothing.
using ToolCase = std::tuple<TToolButton* TRozora::*, int /*pen style*/, const char* /*width*/, int /*brush*/>;
class ToolPixels : public FrameEditorTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolPixels, TheRubberBandLeavesOnlyTheFinalShape) {
  const auto [button, penStyle, width, brushStyle] = GetParam();
  OpenEditor();
  Dialogs().ExpectColorDialog(kBlue);
  Editor()->ChangePenColor->Click();
  Dialogs().ExpectColorDialog(kRed);
  Editor()->ChangeBrushColor->Click();
  Editor()->PenWidthEdit->SetText(width);
  Editor()->PenStyleCB->Choose(penStyle);
  Editor()->BrushStyleCB->Choose(brushStyle);
  (Rozora->*button)->Click();

  TBitmap expected;
  expected.Assign(&Frame());
  TCanvas& canvas = *expected.Canvas();
  canvas.Pen()->SetColor(kBlue);
  canvas.Pen()->SetWidth(std::stoi(width));
  canvas.Pen()->SetStyle(static_cast<TPenStyle>(penStyle));
  canvas.Brush()->SetColor(kRed);
  canvas.Brush()->SetStyle(static_cast<TBrushStyle>(brushStyle));
  if (button == &TRozora::LineButton) {
    canvas.MoveTo(4, 3);
    canvas.LineTo(30, 20);
  } else if (button == &TRozora::QuadButton) {
    canvas.Rectangle(4, 3, 30, 20);
  } else {
    canvas.Ellipse(4, 3, 30, 20);
  }
  FrameMouse().Drag({{5, 4}, {12, 25}, {38, 2}, {1, 1}, {20, 20}, {30, 20}});
  EXPECT_EQ(Pixels(), PixelsOf(expected));
  EXPECT_EQ(Editor()->Model.Canvas().Pen()->Mode(), pmCopy);
  EXPECT_EQ(Editor()->StatusBar1->Panels(7)->Text(), "Modified");
  EXPECT_TRUE(Rozora->UndoButton->Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ToolPixels,
    ::testing::Values(ToolCase{&TRozora::LineButton, psSolid, "1", bsSolid},
                      ToolCase{&TRozora::LineButton, psDashDot, "1", bsSolid},
                      ToolCase{&TRozora::LineButton, psSolid, "5", bsSolid},
                      ToolCase{&TRozora::QuadButton, psSolid, "1", bsSolid},
                      ToolCase{&TRozora::QuadButton, psDot, "1", bsCross},
                      ToolCase{&TRozora::QuadButton, psSolid, "3", bsClear},
                      ToolCase{&TRozora::QuadButton, psInsideFrame, "4", bsDiagCross},
                      ToolCase{&TRozora::QuadButton, psClear, "1", bsHorizontal},
                      ToolCase{&TRozora::EllipseButton, psSolid, "1", bsSolid},
                      ToolCase{&TRozora::EllipseButton, psDash, "1", bsFDiagonal},
                      ToolCase{&TRozora::EllipseButton, psSolid, "6", bsVertical},
                      ToolCase{&TRozora::EllipseButton, psDashDotDot, "1", bsBDiagonal}));

TEST_F(FrameEditorTest, PenContinuousPenAndClick) {
  OpenEditor();
  Rozora->PenButton->Click();
  FrameMouse().Drag({{11, 11}, {13, 11}, {20, 11}});
  EXPECT_EQ(Pixel(10, 10), kBlack);
  EXPECT_EQ(Pixel(13, 11), kBlack);
  EXPECT_EQ(Pixel(20, 11), kBlack);
  EXPECT_EQ(Pixel(16, 11), kWhite) << "a fast stroke leaves gaps";

  Rozora->LongPenButton->Click();
  FrameMouse().Drag({{11, 21}, {15, 21}, {25, 21}});
  EXPECT_EQ(Pixel(10, 20), kBlack) << "the press sets its pixel";
  for (int x = 15; x < 25; ++x) EXPECT_EQ(Pixel(x, 21), kBlack) << x;
  EXPECT_EQ(Pixel(25, 21), kWhite) << "lines end before their last point";

  Rozora->LineButton->Click();
  FrameMouse().Drag({{31, 26}});
  EXPECT_EQ(Pixel(30, 25), kBlack) << "a click with the line draws from up-left of the pointer";
}

// Six pen clicks 150 ms apart on pixels two apart, delivered by the window
// system, which makes the second of each quick pair a double click: every
// press draws its dot.
TEST_F(FrameEditorTest, EveryClickOfAQuickRunDraws) {
  // Room for the editor's window inside the main window.
  Rozora->SetBounds(0, 0, 1600, 1000);
  OpenEditor();
  Application->ProcessMessages();
  Rozora->PenButton->Click();
  QWidget* paint = Editor()->FramePaint->Widget();
  QWindow* window = paint->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(paint->window()->childAt(paint->mapTo(paint->window(), QPoint(10, 7))), paint);
  struct DoubleClicks : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonDblClick) ++count;
      return false;
    }
  } doubles;
  paint->installEventFilter(&doubles);
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  ASSERT_GT(interval, 150);
  for (int i = 0; i < 6; ++i) {
    QTest::mouseClick(window, Qt::LeftButton, {}, paint->mapTo(paint->window(), QPoint(10 + 2 * i, 7)), 150);
    // The test library keeps clicks apart by the double-click time; these
    // follow each other after 150 ms.
    QTest::lastMouseTimestamp -= interval;
  }
  QTest::lastMouseTimestamp += interval;
  paint->removeEventFilter(&doubles);
  EXPECT_EQ(doubles.count, 3) << "the window system made double clicks of three pairs";
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Pixel(9 + 2 * i, 6), kBlack) << "click " << i;
  EXPECT_EQ(Pixel(10, 6), kWhite);
}

// The fill takes the 4-connected area of the colour under the press, in the
// brush colour and style.
TEST_F(FrameEditorTest, FloodFillIsFourConnectedAndFollowsTheBrush) {
  OpenEditor();
  // A diagonal of black pixels from the top edge to the right one: the fill
  // must not leak through it.
  Rozora->PenButton->Click();
  for (int y = 0; y < 30; ++y) FrameMouse().Drag({{y + 11, y + 1}});
  Dialogs().ExpectColorDialog(kBlue);
  Editor()->ChangeBrushColor->Click();
  Rozora->FillButton->Click();
  FrameMouse().Drag({{31, 12}});
  EXPECT_EQ(Pixel(30, 11), kBlue);
  EXPECT_EQ(Pixel(28, 11), kBlue);
  EXPECT_EQ(Pixel(20, 11), kWhite) << "the diagonal holds a 4-connected fill";
  EXPECT_EQ(Pixel(0, 29), kWhite);
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_EQ(Editor()->StatusBar1->Panels(7)->Text(), "Modified");

  // A hatched brush fills in its lines.
  Editor()->BrushStyleCB->Choose(bsHorizontal);
  Dialogs().ExpectColorDialog(kRed);
  Editor()->ChangeBrushColor->Click();
  FrameMouse().Drag({{6, 21}});
  int red = 0;
  for (int y = 16; y < 30; ++y) red += Pixel(2, y) == kRed;
  EXPECT_GT(red, 0);
  EXPECT_LT(red, 14) << "the hatch leaves rows between its lines";
  // After a fill, a rectangle is drawn in the chosen pen colour.
  Rozora->QuadButton->Click();
  Editor()->BrushStyleCB->Choose(bsClear);
  FrameMouse().Drag({{11, 6}, {16, 9}});
  EXPECT_EQ(Pixel(10, 5), kBlack);
}

TEST_F(FrameEditorTest, ThePickerTakesThePenOrTheBrushColour) {
  OpenEditor();
  Rozora->GetColorButton->Click();
  FrameMouse().Press(2, 2, Qt::RightButton);
  FrameMouse().Release(2, 2, Qt::RightButton);
  EXPECT_EQ(Editor()->BrushShape->BrushColor(), kRed);
  EXPECT_EQ(Editor()->ColorShape->BrushColor(), kBlack) << "the right button leaves the pen";
  FrameMouse().Drag({{7, 1}});
  EXPECT_EQ(Editor()->ColorShape->BrushColor(), 0x030201);
  EXPECT_EQ(Editor()->ColorShape->PenColor(), 0x030201);
  // Outside the frame there is nothing to pick.
  FrameMouse().Drag({{0, 0}});
  FrameMouse().Press(-5, 3, Qt::RightButton);
  FrameMouse().Release(-5, 3, Qt::RightButton);
  EXPECT_EQ(Editor()->ColorShape->PenColor(), 0x030201);
  EXPECT_EQ(Editor()->BrushShape->BrushColor(), kRed);
  EXPECT_EQ(Editor()->StatusBar1->Panels(7)->Text(), "") << "picking changes nothing";
  EXPECT_FALSE(Rozora->UndoButton->Enabled());

  Rozora->PenButton->Click();
  FrameMouse().Drag({{21, 21}});
  EXPECT_EQ(Pixel(20, 20), 0x030201) << "the next strokes take the picked colour";
}

TEST_F(FrameEditorTest, TheReadOutShowsThePixelUnderThePointer) {
  OpenEditor();
  const struct {
    int x, y;
    std::vector<std::string> texts;
  } cases[] = {
      {1, 1, {"X:1", "Y:1", "Color:clRed", "Red:255", "Green:0", "Blue:0", "Hex:FF0000"}},
      {6, 0, {"X:6", "Y:0", "Color:$00030201", "Red:1", "Green:2", "Blue:3", "Hex:010203"}},
      {20, 20, {"X:20", "Y:20", "Color:clWhite", "Red:255", "Green:255", "Blue:255", "Hex:FFFFFF"}},
      {45, -3, {"X:45", "Y:-3", "Color:$FFFFFFFF", "Red:255", "Green:255", "Blue:255", "Hex:FFFFFF"}},
  };
  for (const auto& c : cases) {
    FrameMouse().Move(c.x, c.y);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Editor()->StatusBar1->Panels(i)->Text(), c.texts[i]);
  }
}

// A second button while drawing is ignored; the first one's release ends
// the shape and the pen mode is plain again.
TEST_F(FrameEditorTest, ASecondButtonWhileDrawingIsIgnored) {
  OpenEditor();
  Rozora->QuadButton->Click();
  Mouse mouse = FrameMouse();
  mouse.Press(5, 5);
  mouse.Move(15, 15);
  mouse.Press(15, 15, Qt::RightButton);
  mouse.Release(15, 15, Qt::RightButton);
  EXPECT_TRUE(Editor()->Drawing);
  EXPECT_EQ(Editor()->Model.Canvas().Pen()->Mode(), pmNotXor);
  mouse.Release(20, 20);
  EXPECT_FALSE(Editor()->Drawing);
  EXPECT_EQ(Editor()->Model.Canvas().Pen()->Mode(), pmCopy);
  EXPECT_EQ(Pixel(19, 19), kBlack);
}

TEST_F(FrameEditorTest, TheStyleListsAndThePenWidthBox) {
  OpenEditor();
  ASSERT_EQ(Editor()->PenStyleCB->Items().Count(), 7);
  ASSERT_EQ(Editor()->BrushStyleCB->Items().Count(), 8);
  EXPECT_EQ(Editor()->PenStyleCB->Items()[6], "6");
  EXPECT_EQ(Editor()->BrushStyleCB->Items()[7], "7");
  EXPECT_EQ(Editor()->PenStyleCB->ItemIndex(), 0);
  EXPECT_EQ(Editor()->BrushStyleCB->ItemIndex(), 0);
  Editor()->PenStyleCB->Choose(psDot);
  EXPECT_EQ(Editor()->Model.Canvas().Pen()->Style(), psDot);
  Editor()->BrushStyleCB->Choose(bsCross);
  EXPECT_EQ(Editor()->Model.Canvas().Brush()->Style(), bsCross);

  Editor()->PenWidthEdit->SetText("7");
  EXPECT_EQ(Editor()->Model.Canvas().Pen()->Width(), 7);
  for (const char* refused : {"0", "1001", "-3", "x"}) {
    Editor()->PenWidthEdit->SetText(refused);
    EXPECT_EQ(Editor()->PenWidthEdit->Text(), "7") << refused;
    EXPECT_EQ(Editor()->Model.Canvas().Pen()->Width(), 7) << refused;
  }
  Editor()->PenWidthEdit->SetText("1000");
  EXPECT_EQ(Editor()->Model.Canvas().Pen()->Width(), 1000);
  Editor()->PenWidthEdit->SetText("");
  EXPECT_EQ(Editor()->Model.Canvas().Pen()->Width(), 1000) << "an empty box changes nothing";

  // A cancelled colour dialog keeps the colour.
  Dialogs().ExpectColorDialog(std::nullopt);
  Editor()->ChangePenColor->Click();
  EXPECT_EQ(Editor()->ColorShape->PenColor(), kBlack);
}

TEST_F(FrameEditorTest, TheZoomCommands) {
  OpenEditor();
  const struct {
    TMenuItem* TRozora::*item;
    int width;
  } cases[] = {{&TRozora::Scale50B, 160}, {&TRozora::Scale100B, 214}, {&TRozora::Scale50S, 54},
               {&TRozora::Scale100S, 53}};
  for (const auto& c : cases) {
    Editor()->ImagePanel->SetBounds(10, 10, 107, 107);
    (Rozora->*c.item)->Click();
    EXPECT_EQ(Editor()->ImagePanel->Width(), c.width);
    EXPECT_EQ(Editor()->ImagePanel->Height(), c.width);
    EXPECT_EQ(Editor()->FramePaint->Width(), c.width - 8);
  }
  Rozora->Realsize1->Click();
  EXPECT_EQ(Editor()->ImagePanel->Width(), 48);
  EXPECT_EQ(Editor()->ImagePanel->Height(), 38);
  // Halving again and again keeps a picture of at least one pixel.
  for (int i = 0; i < 8; ++i) Rozora->Scale100S->Click();
  EXPECT_GE(Editor()->FramePaint->Width(), 1);
  EXPECT_GE(Editor()->FramePaint->Height(), 1);
  Rozora->PenButton->Click();
  FrameMouse().Move(0, 0);
  EXPECT_EQ(Editor()->StatusBar1->Panels(0)->Text(), "X:0");
  Rozora->Realsize1->Click();
  EXPECT_EQ(Editor()->FramePaint->Width(), 40);
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// The lists draw their entries: a line in each pen style across white, a
// black fill in each brush style.
TEST_F(FrameEditorTest, TheStyleListsDrawTheirEntries) {
  OpenEditor();
  auto count = [](TBitmap& b, TColor c) {
    int n = 0;
    for (Integer y = 0; y < b.Height(); ++y)
      for (Integer x = 0; x < b.Width(); ++x) n += b.Canvas()->Pixels(x, y) == c;
    return n;
  };
  std::vector<int> black;
  for (Integer i = 0; i < 7; ++i) {
    auto entry = Editor()->PenStyleCB->DrawItem(i, 60, 16);
    ASSERT_TRUE(entry);
    const int n = count(*entry, kBlack);
    for (Integer x = 0; x < 60; ++x)
      for (Integer y : {0, 7, 9, 15})
        EXPECT_EQ(entry->Canvas()->Pixels(x, y), kWhite) << "entry " << i;
    black.push_back(n);
  }
  EXPECT_EQ(black[psSolid], 60);
  EXPECT_EQ(black[psInsideFrame], 60);
  EXPECT_EQ(black[psClear], 0);
  for (int style : {psDash, psDot, psDashDot, psDashDotDot}) {
    EXPECT_GT(black[style], 0);
    EXPECT_LT(black[style], 60);
  }
  std::vector<int> filled;
  for (Integer i = 0; i < 8; ++i) {
    auto entry = Editor()->BrushStyleCB->DrawItem(i, 40, 16);
    ASSERT_TRUE(entry);
    filled.push_back(count(*entry, kBlack));
  }
  EXPECT_EQ(filled[bsSolid], 40 * 16);
  EXPECT_EQ(filled[bsClear], 0);
  for (int style = bsHorizontal; style <= bsDiagCross; ++style) {
    EXPECT_GT(filled[style], 0) << style;
    EXPECT_LT(filled[style], 40 * 16) << style;
  }
  EXPECT_NE(filled[bsHorizontal], filled[bsCross]);
  // Drawing an entry leaves the frame's canvas with the editor's settings.
  Editor()->PenWidthEdit->SetText("4");
  Editor()->PenStyleCB->DrawItem(psDot, 60, 16);
  EXPECT_EQ(Editor()->Model.Canvas().Pen()->Width(), 4);
  EXPECT_EQ(Editor()->Model.Canvas().Pen()->Style(), psSolid);
}

}  // namespace
}  // namespace editortest
