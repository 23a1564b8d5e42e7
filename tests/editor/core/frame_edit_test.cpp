// The frame editor's model without a window: a table of steps, each with
// the state it leaves (Undo and Redo available, the marker, a floating
// picture) and what it tells, then the selection's geometry, whitening and
// storing into a project.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/core/FrameEdit.h"
#include "editor/core/Project.h"
#include "editor/gif_support.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;

std::string EventName(TFrameEditEvent event) {
  switch (event) {
    case TFrameEditEvent::Modified: return "Modified";
    case TFrameEditEvent::History: return "History";
    case TFrameEditEvent::SelectionMade: return "SelectionMade";
    case TFrameEditEvent::SelectionMoved: return "SelectionMoved";
    case TFrameEditEvent::SelectionGone: return "SelectionGone";
    case TFrameEditEvent::Pixels: return "Pixels";
  }
  return "?";
}

// A 10 x 8 white picture with a red pixel at (1, 1).
std::unique_ptr<TBitmap> Picture(Integer width = 10, Integer height = 8, TColor fill = kWhite) {
  auto picture = std::make_unique<TBitmap>();
  picture->SetSize(width, height);
  TCanvas& canvas = *picture->Canvas();
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x) canvas.SetPixels(x, y, fill);
  canvas.SetPixels(1, 1, kRed);
  return picture;
}

// A project of `count` frames of 10 x 8 in white, in a table of black,
// red, blue and white.
std::unique_ptr<TGIFImage> WhiteFrames(int count) {
  giftest::GifSpec spec;
  spec.width = 10;
  spec.height = 8;
  spec.global = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int f = 0; f < count; ++f) {
    spec.frames.push_back({10, 8, {}, {}});
    spec.pixels.push_back(giftest::Bytes(80, 3));
  }
  auto image = std::make_unique<TGIFImage>();
  TMemoryStream stream{giftest::WriteGif(spec)};
  image->LoadFromStream(stream);
  return image;
}

// The model opened on the picture as frame 3 of a project of four frames,
// as the window does when it is shown, and what it told since,
// space-separated.
class FrameEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    Project.Replace(WhiteFrames(4), "four.gif");
    Edit.OnChange = [this](TFrameEditEvent event) {
      Heard += (Heard.empty() ? "" : " ") + EventName(event);
    };
    Edit.ResetHistory();
    Edit.Open(*Picture(), 3);
    Heard.clear();
  }
  TColor Pixel(Integer x, Integer y) { return Edit.Canvas().Pixels(x, y); }
  // What a tool's press and release do to the model: snapshot, a blue
  // pixel at (x, y), the marker.
  void Stroke(Integer x, Integer y) {
    Edit.Snapshot();
    Edit.Canvas().SetPixels(x, y, kBlue);
    Edit.SetModified(true);
  }
  // A step as the window takes it, by name.
  void Run(const std::string& step) {
    if (step == "stroke") {
      Stroke(5, 5);
    } else if (step == "undo") {
      Edit.Undo();
    } else if (step == "redo") {
      Edit.Redo();
    } else if (step == "store") {
      Edit.Store(&Project);
    } else if (step == "select") {  // the select tool's press and release
      Edit.Snapshot();
      Edit.Select({0, 0}, {4, 3});
      Edit.SetModified(true);
    } else if (step == "drag") {
      Edit.MoveSelection(2, 1);
    } else if (step == "stamp") {
      Edit.Stamp();
    } else if (step == "paste") {
      Edit.Snapshot();
      Edit.Paste(*Picture(3, 2, kBlue));
    } else if (step == "delete") {
      Edit.Snapshot();
      Edit.Whiten();
    } else if (step == "reset") {  // the window is shown
      Edit.ResetHistory();
    } else {
      FAIL() << "no step " << step;
    }
  }

  TProject Project;
  TFrameEdit Edit;
  std::string Heard;
};

struct Step {
  std::string name;  // a step of FrameEditTest::Run
  bool undo, redo, modified, floating;
  const char* heard;
};

}  // namespace

TEST_F(FrameEditTest, OpensUnmodifiedWithoutUndoOrSelection) {
  EXPECT_EQ(Edit.Index(), 3);
  EXPECT_EQ(Edit.Frame().Width(), 10);
  EXPECT_EQ(Pixel(1, 1), kRed);
  EXPECT_FALSE(Edit.CanUndo());
  EXPECT_FALSE(Edit.CanRedo());
  EXPECT_FALSE(Edit.Modified());
  EXPECT_STREQ(Edit.MarkerText(), "");
  EXPECT_FALSE(Edit.HasFloatingSelection());
  EXPECT_EQ(Edit.SelRect(), (TRect{0, 0, 0, 0}));
}

// One editing session, step by step: what each step leaves and tells.
TEST_F(FrameEditTest, StepsLeaveTheirStateAndTellIt) {
  const Step steps[] = {
      // step            undo   redo   marker floats heard
      {"stroke",         true,  false, true,  false, "History Modified"},
      {"undo",           false, true,  true,  false, "History Pixels"},
      {"undo",           false, true,  true,  false, ""},  // Undo is off: nothing
      {"redo",           true,  false, true,  false, "History Pixels"},
      {"redo",           true,  false, true,  false, ""},
      {"undo",           false, true,  true,  false, "History Pixels"},
      {"redo",           true,  false, true,  false, "History Pixels"},
      {"store",          true,  false, false, false, "Modified"},
      {"select",         false, false, true,  true,  "History SelectionMade History Modified"},
      {"drag",           false, false, true,  true,  "SelectionMoved"},
      {"stamp",          false, false, true,  false, "SelectionGone Pixels"},
      {"store",          false, false, false, false, "Modified"},
      {"paste",          true,  false, true,  true,  "History SelectionMade Pixels Modified"},
      {"undo",           false, true,  true,  false, "History SelectionGone Pixels Pixels"},  // stamps it
      {"delete",         true,  true,  true,  false, "History Pixels Modified"},
      {"stroke",         true,  true,  true,  false, "History Modified"},  // Redo stays on
      {"store",          true,  true,  false, false, "Modified"},
      {"reset",          false, false, false, false, "History"},
  };
  int number = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "step " << ++number << ", " << step.name);
    Heard.clear();
    Run(step.name);
    EXPECT_EQ(Edit.CanUndo(), step.undo);
    EXPECT_EQ(Edit.CanRedo(), step.redo);
    EXPECT_EQ(Edit.Modified(), step.modified);
    EXPECT_STREQ(Edit.MarkerText(), step.modified ? "Modified" : "");
    EXPECT_EQ(Edit.HasFloatingSelection(), step.floating);
    EXPECT_EQ(Heard, step.heard);
  }
}

// Undo gives the frame as it was at the snapshot, Redo as it was before
// the Undo, and they alternate while no new snapshot is taken.
TEST_F(FrameEditTest, UndoAndRedoGiveTheTwoPictures) {
  Stroke(5, 5);
  ASSERT_EQ(Pixel(5, 5), kBlue);
  Edit.Undo();
  EXPECT_EQ(Pixel(5, 5), kWhite);
  EXPECT_EQ(Edit.RedoBitmap()->Canvas()->Pixels(5, 5), kBlue);
  Edit.Redo();
  EXPECT_EQ(Pixel(5, 5), kBlue);
  Edit.Undo();
  EXPECT_EQ(Pixel(5, 5), kWhite);
  Edit.FreeHistory();
  EXPECT_EQ(Edit.UndoBitmap(), nullptr);
  EXPECT_EQ(Edit.RedoBitmap(), nullptr);
}

// The corners are put in order and clamped to the frame; the floating
// picture is the copy of the rectangle and lands where it came from until
// it is dragged.
TEST_F(FrameEditTest, SelectionGeometry) {
  const struct {
    TPoint a, b;
    TRect rect;
    Integer w, h;
  } cases[] = {
      {{0, 0}, {4, 3}, {0, 0, 4, 3}, 4, 3},
      {{4, 3}, {1, 1}, {1, 1, 4, 3}, 3, 2},
      {{-5, -2}, {20, 30}, {0, 0, 10, 8}, 10, 8},
      {{12, 9}, {15, 11}, {12, 9, 10, 8}, 0, 0},  // outside: nothing selected
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.X << "," << c.a.Y << " " << c.b.X << "," << c.b.Y);
    Edit.Select(c.a, c.b);
    EXPECT_EQ(Edit.SelRect(), c.rect);
    EXPECT_EQ(Edit.FloatingPicture().Width(), c.w);
    EXPECT_EQ(Edit.FloatingPicture().Height(), c.h);
    EXPECT_EQ(Edit.SelectionOrigin().X, c.rect.Left);
    EXPECT_EQ(Edit.SelectionOrigin().Y, c.rect.Top);
    EXPECT_TRUE(Edit.HasFloatingSelection());
  }
  Edit.Select({0, 0}, {3, 3});
  EXPECT_EQ(Edit.FloatingPicture().Canvas()->Pixels(1, 1), kRed);
  Edit.MoveSelection(5, 4);
  Edit.MoveSelection(1, -1);
  EXPECT_EQ(Edit.SelectionOrigin().X, 6);
  EXPECT_EQ(Edit.SelectionOrigin().Y, 3);
  EXPECT_EQ(Pixel(7, 4), kWhite) << "dragging draws nothing";
  Edit.Stamp();
  EXPECT_EQ(Pixel(7, 4), kRed);
  EXPECT_EQ(Pixel(1, 1), kRed) << "the selected pixels stay in the frame";
  EXPECT_EQ(Edit.FloatingPicture().Width(), 3) << "the picture stays after stamping";
}

// A pasted picture larger than the frame widens it, lands at the top-left
// and leaves the last selection's rectangle.
TEST_F(FrameEditTest, PasteGrowsTheFrameAndKeepsTheSelectionRectangle) {
  Edit.Select({1, 1}, {3, 3});
  Edit.Stamp();
  Edit.Snapshot();
  Edit.Paste(*Picture(14, 4, kBlue));
  EXPECT_EQ(Edit.Frame().Width(), 14);
  EXPECT_EQ(Edit.Frame().Height(), 8);
  EXPECT_EQ(Edit.SelectionOrigin().X, 0);
  EXPECT_EQ(Edit.SelectionOrigin().Y, 0);
  EXPECT_EQ(Edit.SelRect(), (TRect{1, 1, 3, 3}));
  // Another paste replaces the floating picture without stamping it.
  Edit.Paste(*Picture(2, 2, kWhite));
  Edit.Stamp();
  EXPECT_EQ(Pixel(1, 1), kRed);
  EXPECT_NE(Pixel(5, 1), kBlue) << "the first picture was never stamped";
}

// Delete whitens the rectangle the selection came from and, by stamping,
// where it lands; without a selection the whole frame.
TEST_F(FrameEditTest, WhitenTheSelectionOrTheWholeFrame) {
  Edit.Canvas().SetPixels(8, 6, kBlue);
  Edit.Select({0, 0}, {3, 3});
  Edit.MoveSelection(7, 5);
  Edit.Snapshot();
  Edit.Whiten();
  EXPECT_FALSE(Edit.HasFloatingSelection());
  EXPECT_EQ(Pixel(1, 1), kWhite);
  EXPECT_EQ(Pixel(8, 6), kWhite);
  EXPECT_EQ(Edit.Canvas().CopyMode(), cmSrcCopy);
  EXPECT_TRUE(Edit.Modified());

  Edit.Open(*Picture(), 0);
  Edit.Whiten();
  for (Integer y = 0; y < 8; ++y)
    for (Integer x = 0; x < 10; ++x) ASSERT_EQ(Pixel(x, y), kWhite) << x << "," << y;
}

// Storing puts the frame into its project frame and empties the marker;
// without an open project it raises EAbort and keeps the marker.
TEST(FrameEditStore, StoresIntoItsFrameAndEmptiesTheMarker) {
  TProject project;
  project.Replace(WhiteFrames(2), "two.gif");

  TFrameEdit edit;
  edit.ResetHistory();
  edit.Open(*project.Image()->Images->FrameAt(1)->RenderedBitmap(), 1);
  edit.Snapshot();
  edit.Canvas().SetPixels(2, 3, kBlue);
  edit.SetModified(true);

  TProject closed;
  EXPECT_THROW(edit.Store(&closed), EAbort);
  EXPECT_THROW(edit.Store(nullptr), EAbort);
  EXPECT_TRUE(edit.Modified());

  std::vector<TProjectEvent> told;
  const TProjectSubscription listener =
      project.AddListener([&told](const TProjectChange& change) { told.push_back(change.Event); });
  edit.Store(&project);
  EXPECT_FALSE(edit.Modified());
  EXPECT_EQ(told, std::vector<TProjectEvent>{TProjectEvent::PixelsChanged});
  EXPECT_EQ(project.Image()->Images->FrameAt(1)->PixelAt(2, 3), 2);
  EXPECT_EQ(project.Image()->Images->FrameAt(0)->PixelAt(2, 3), 3) << "the other frame stays";
}

// A bitmap of the window's picture control takes the place of the model's
// own; the model edits it in place.
TEST(FrameEditShown, EditsTheBitmapItIsGiven) {
  TBitmap shown;
  TFrameEdit edit;
  edit.UseBitmap(shown);
  edit.Open(*Picture(), 0);
  EXPECT_EQ(&edit.Frame(), &shown);
  EXPECT_EQ(shown.Canvas()->Pixels(1, 1), kRed);
}

// The model is what the tools draw on: a line's rubber band draws in not-xor
// and gives the pen its mode back, after which the window copies its
// settings in again; the select tool selects only where the window lets it.
TEST_F(FrameEditTest, TheToolsDrawOnTheModel) {
  Integer settingsCopied = 0;
  Edit.OnRubberBandEnded = [&] { ++settingsCopied; };
  TPen& pen = *Edit.Canvas().Pen();
  pen.SetMode(pmCopy);
  pen.SetColor(kBlue);
  Edit.StartX = Edit.LastX = 2;
  Edit.StartY = Edit.LastY = 4;
  std::unique_ptr<TDrawTool> line = Edit.Follow(TToolKind::Line);
  line->Press(Edit, 2, 4);
  EXPECT_EQ(pen.Mode(), pmNotXor);
  line->Move(Edit, 7, 4);
  Edit.LastX = 7;
  ASSERT_TRUE(line->Release(Edit, 7, 4, 7, 4));
  EXPECT_EQ(pen.Mode(), pmCopy);
  EXPECT_EQ(settingsCopied, 1);
  EXPECT_EQ(Pixel(4, 4), kBlue) << "the line stays in the pen's colour";
  EXPECT_EQ(Pixel(4, 5), kWhite);

  struct Case {
    bool allowed;
    bool floating;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.allowed ? "allowed" : "refused");
    Edit.MaySelect = [&] { return c.allowed; };
    Edit.StartX = Edit.LastX = 1;
    Edit.StartY = Edit.LastY = 1;
    std::unique_ptr<TDrawTool> select = Edit.Follow(TToolKind::Select);
    select->Press(Edit, 1, 1);
    select->Move(Edit, 4, 3);
    Edit.LastX = 4;
    Edit.LastY = 3;
    EXPECT_EQ(select->Release(Edit, 4, 3, 4, 3), c.allowed);
    EXPECT_EQ(Edit.HasFloatingSelection(), c.floating);
    if (c.floating) {
      EXPECT_EQ(Edit.SelRect(), (TRect{1, 1, 4, 3}));
    }
  }
}
