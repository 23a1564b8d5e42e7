// Frames of a file optimised by gifsicle, whose later frames are transparent
// where they do not change: a picture imported or scanned into such a frame,
// and what the frame editor draws on it, are opaque; a frame exported as GIF
// keeps its transparency. Every saved file is read back by ImageMagick and
// gifsicle.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>

#include "editor/Preview.h"
#include "frame_editor_support.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "platform/uiservices/Tewlin.h"

namespace editortest {
namespace {


bool Succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

// A frame of a GIF file as ImageMagick reads it: its own size and pixels.
struct MagickFrame {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;
  const Rgba& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Transparent(int x, int y) const { return At(x, y).a == 0; }
  // The places of the transparent pixels.
  std::set<std::pair<int, int>> TransparentPlaces() const {
    std::set<std::pair<int, int>> places;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (Transparent(x, y)) places.insert({x, y});
    return places;
  }
};

MagickFrame ReadWithImageMagick(const std::string& file, int frame) {
  MagickFrame read;
  std::istringstream lines(
      CommandOutput("convert '" + file + "[" + std::to_string(frame) + "]' -alpha set -depth 8 txt:- 2>/dev/null"));
  std::string line;
  if (!std::getline(lines, line) ||
      std::sscanf(line.c_str(), "# ImageMagick pixel enumeration: %d,%d", &read.width, &read.height) != 2) {
    ADD_FAILURE() << "ImageMagick does not read frame " << frame << " of " << file;
    return read;
  }
  read.pixels.resize(static_cast<size_t>(read.width) * read.height);
  while (std::getline(lines, line)) {
    int x = 0, y = 0;
    Rgba p;
    if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d,%d)", &x, &y, &p.r, &p.g, &p.b, &p.a) == 6 && x < read.width &&
        y < read.height)
      read.pixels[static_cast<size_t>(y) * read.width + x] = p;
  }
  return read;
}

bool IsOpaque(const Rgba& p, int r, int g, int b) { return p.a == 255 && p.r == r && p.g == g && p.b == b; }

// gifsicle's account of one frame ("+ image #N ..." and its lines).
std::string GifsicleFrame(const std::string& file, int frame) {
  return CommandOutput("gifsicle --info '" + file + "' '#" + std::to_string(frame) + "' 2>&1");
}

// The editor on a three-frame animation that gifsicle -O2 made from white
// pictures with a black square, a green and then two yellow pixels: frame 2
// (the third) is 21 x 16 at (10, 10), transparent at index 0, which is black.
class OptimisedFileTest : public FrameEditorTest {
protected:
  void SetUp() override {
    FrameEditorTest::SetUp();
    if (IsSkipped()) return;
    if (!Succeeds("convert -version") || !Succeeds("gifsicle --version"))
      GTEST_SKIP() << "ImageMagick's convert and gifsicle are needed";
    const std::string w = Work();
    ASSERT_TRUE(Succeeds("cd '" + w + "' && convert -size 40x30 xc:white -fill black -draw 'rectangle 0,0 3,3' f1.gif"));
    ASSERT_TRUE(Succeeds("cd '" + w + "' && convert f1.gif -fill green -draw 'rectangle 20,10 24,14' f2.gif"));
    ASSERT_TRUE(Succeeds("cd '" + w + "' && convert f2.gif -fill yellow -draw 'point 10,10' -draw 'point 30,25' f3.gif"));
    ASSERT_TRUE(Succeeds("cd '" + w + "' && convert f1.gif f2.gif f3.gif -loop 0 anim.gif"));
    Optimised = w + "/optimised.gif";
    ASSERT_TRUE(Succeeds("gifsicle -O2 '" + w + "/anim.gif' -o '" + Optimised + "'"));
    ASSERT_NE(GifsicleFrame(Optimised, 2).find("21x16 at 10,10 transparent 0"), std::string::npos)
        << GifsicleFrame(Optimised, 2);
    Before = ReadWithImageMagick(Optimised, 2);
    ASSERT_FALSE(Before.TransparentPlaces().empty());
    Rozora->OpenProjectFile(Optimised);
    ASSERT_TRUE(Rozora->Project.Image());
    GifPreview->CurrentFrame = 2;
    GifPreview->ShowCurrentFrame();
  }
  TGIFSubImage& Third() { return *Rozora->Project.Image()->Images->FrameAt(2); }
  // The project saved as the user saves it, frame 2 read back.
  MagickFrame SavedThird() {
    Rozora->SaveButton->Click();
    return ReadWithImageMagick(Optimised, 2);
  }
  // A white picture of 20 x 12 with a red square at (5, 3) to (9, 7).
  std::string WhiteWithRedSquare() {
    const std::string file = Work() + "/square.bmp";
    EXPECT_TRUE(Succeeds("convert -size 20x12 xc:white -fill red -draw 'rectangle 5,3 9,7' -type TrueColor 'bmp3:" + file +
                    "'"));
    return file;
  }
  void ExpectWhiteWithRedSquare(const MagickFrame& frame) {
    ASSERT_EQ(frame.width, 20);
    ASSERT_EQ(frame.height, 12);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x) {
        const bool red = x >= 5 && x <= 9 && y >= 3 && y <= 7;
        ASSERT_TRUE(IsOpaque(frame.At(x, y), 255, red ? 0 : 255, red ? 0 : 255)) << x << "," << y;
      }
  }

  std::string Optimised;
  MagickFrame Before;
};

TEST_F(OptimisedFileTest, AnImportedPictureIsOpaqueEvenInATransparentFrame) {
  Dialogs().ExpectFileDialog(WhiteWithRedSquare(), TFileDialogKind::OpenPicture);
  Rozora->ImportFrameButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_FALSE(Third().TransparencyOn);
  ASSERT_NE(Third().ControlExtension, nullptr) << "the frame keeps its timing block";
  ExpectWhiteWithRedSquare(SavedThird());
  EXPECT_EQ(GifsicleFrame(Optimised, 2).find("transparent"), std::string::npos) << GifsicleFrame(Optimised, 2);
}

TEST_F(OptimisedFileTest, AnImportedGifBringsItsOwnTransparency) {
  // The optimised file's own transparent frame, imported into frame 0.
  const std::string single = Work() + "/single.gif";
  ASSERT_TRUE(Succeeds("gifsicle '" + Optimised + "' '#2' -o '" + single + "'"));
  GifPreview->CurrentFrame = 0;
  Dialogs().ExpectFileDialog(single, TFileDialogKind::OpenPicture);
  Rozora->ImportFrameButton->Click();
  Rozora->SaveButton->Click();
  const MagickFrame first = ReadWithImageMagick(Optimised, 0);
  ASSERT_EQ(first.width, 21);
  EXPECT_EQ(first.TransparentPlaces(), Before.TransparentPlaces());
  EXPECT_TRUE(IsOpaque(first.At(0, 0), 255, 255, 0)) << "the yellow pixel";
}

TEST_F(OptimisedFileTest, AnEmptyFrameTakesAnImportedPicture) {
  Third().SetPlacement(Third().Left(), Third().Top(), 0, 0);
  GifPreview->SetCopy(Rozora->Project.Image());
  ASSERT_TRUE(Third().IsEmptyFrame());
  Dialogs().ExpectFileDialog(WhiteWithRedSquare(), TFileDialogKind::OpenPicture);
  Rozora->Insertfromfile1->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u) << "no refusal";
  EXPECT_EQ(Third().Width(), 20);
  EXPECT_EQ(Third().Height(), 12);
  ExpectWhiteWithRedSquare(SavedThird());
  // Export and the frame's options still want a picture.
  Third().SetPlacement(Third().Left(), Third().Top(), 0, 0);
  GifPreview->SetCopy(Rozora->Project.Image());
  Dialogs().ExpectFileDialog(Work() + "/out.bmp");
  Dialogs().ExpectMessage("The current frame has no picture.", IDOK);
  Rozora->Export1->Click();
  Dialogs().ExpectMessage("The current frame has no picture.", IDOK);
  GifPreview->OptionButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
}

TEST_F(OptimisedFileTest, AFrameExportedAsGifKeepsItsTransparency) {
  const std::string exported = Work() + "/frame.gif";
  Dialogs().ExpectFileDialog(exported);
  Rozora->ExportFrameButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  const MagickFrame read = ReadWithImageMagick(exported, 0);
  ASSERT_EQ(read.width, 21);
  ASSERT_EQ(read.height, 16);
  EXPECT_EQ(read.TransparentPlaces(), Before.TransparentPlaces());
  EXPECT_TRUE(IsOpaque(read.At(0, 0), 255, 255, 0));
  EXPECT_NE(CommandOutput("gifsicle --info '" + exported + "'").find("transparent"), std::string::npos);
}

// Black drawn with the default pen on the frame whose transparent colour is
// black is opaque; the transparent pixels it did not touch stay so.
TEST_F(OptimisedFileTest, BlackDrawnOnATransparentBlackFrameIsOpaque) {
  OpenEditor();
  ASSERT_EQ(Frame().Width(), 21);
  ASSERT_EQ(Pixel(1, 0), TColor(0)) << "transparent pixels show black in the editor";
  Rozora->QuadButton->Click();
  Editor()->BrushStyleCB->SetItemIndex(1);  // a hollow brush: only the outline is drawn
  Editor()->BrushStyleCBChange(Editor()->BrushStyleCB);
  FrameMouse().Drag({{3, 3}, {10, 8}, {15, 12}});  // the outline from (2, 2) to (14, 11)
  Rozora->Save2->Click();
  const MagickFrame after = SavedThird();
  ASSERT_EQ(after.width, 21);
  std::set<std::pair<int, int>> expected = Before.TransparentPlaces();
  int outline = 0;
  for (int y = 2; y <= 11; ++y)
    for (int x = 2; x <= 14; ++x) {
      if (x != 2 && x != 14 && y != 2 && y != 11) continue;
      ++outline;
      expected.erase({x, y});
      EXPECT_TRUE(IsOpaque(after.At(x, y), 0, 0, 0)) << x << "," << y;
    }
  EXPECT_EQ(outline, 42);
  EXPECT_EQ(after.TransparentPlaces(), expected);
  EXPECT_TRUE(IsOpaque(after.At(0, 0), 255, 255, 0));
  EXPECT_NE(GifsicleFrame(Optimised, 2).find("transparent"), std::string::npos);
}

// Undo gives back the transparency with the picture; a selection stamped
// where it was taken keeps its transparent pixels; a pasted picture is opaque.
TEST_F(OptimisedFileTest, UndoAndTheSelectionCarryTheTransparentPixels) {
  OpenEditor();
  Rozora->PenButton->Click();
  FrameMouse().Drag({{2, 1}});  // black on the transparent pixel (1, 0)
  Rozora->UndoButton->Click();
  Rozora->SelectButton->Click();
  FrameMouse().Drag({{1, 1}, {21, 16}});  // the whole frame
  ASSERT_TRUE(Editor()->HasFloatingSelection());
  Rozora->PenButton->Click();
  FrameMouse().Drag({{21, 16}});  // stamps the selection in place, then black at (20, 15)
  Rozora->Save2->Click();
  std::set<std::pair<int, int>> expected = Before.TransparentPlaces();
  expected.erase({20, 15});
  EXPECT_EQ(SavedThird().TransparentPlaces(), expected);

  Rozora->CopyButton->Click();  // the whole frame, as the clipboard's picture
  Rozora->PasteButton->Click();
  Editor()->StampSelection();
  Rozora->Save2->Click();
  EXPECT_TRUE(SavedThird().TransparentPlaces().empty()) << "a pasted picture has no transparency";
}

class OptimisedScanTest : public OptimisedFileTest {
protected:
  void TearDown() override {
    SetScanSearchObserver(nullptr);
    OptimisedFileTest::TearDown();
  }
  SaneTestDevice Sane;
};

// The test device's page is solid black, the frame's transparent colour.
TEST_F(OptimisedScanTest, AScannedPageIsOpaque) {
  Rozora->ScanButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  ASSERT_EQ(Third().Width(), 157);
  EXPECT_FALSE(Third().TransparencyOn);
  const MagickFrame page = SavedThird();
  ASSERT_EQ(page.width, 157);
  EXPECT_TRUE(page.TransparentPlaces().empty());
  EXPECT_TRUE(IsOpaque(page.At(80, 100), 0, 0, 0));
}

// Looking for a scanner shows the busy cursor and says so in the status bar;
// both are gone when the scanner reads, and when none was found.
TEST_F(OptimisedScanTest, LookingForTheScannerShowsTheBusyCursorAndTheStatus) {
  std::vector<std::pair<TCursor, std::string>> seen;
  const auto look = [&] { seen.push_back({Screen->Cursor(), Rozora->StatusBar->Panels(0)->Text()}); };
  SetScanSearchObserver(look);
  SetScanProgressObserver([&](TForm&, Integer) { look(); });
  Rozora->ScanButton->Click();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, crHourGlass);
  EXPECT_EQ(seen[0].second, "Looking for a scanner...");
  EXPECT_EQ(seen[1].first, crDefault) << "reading shows its own progress";
  EXPECT_EQ(seen[1].second, "");

  seen.clear();
  SetScanProgressObserver(nullptr);
  Sane.UseBackends("");
  Dialogs().ExpectMessage("No scanner was found. Connect a scanner and try again.", IDOK);
  Rozora->ScanButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, crHourGlass);
  EXPECT_EQ(seen[0].second, "Looking for a scanner...");
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(Rozora->StatusBar->Panels(0)->Text(), "");
}

}  // namespace
}  // namespace editortest
