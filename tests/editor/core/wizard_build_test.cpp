// The GIF wizard's build without its window: frames, sizes, delays, the
// looping extension, the text and the effects' passes; the written file as
// giflib and ImageMagick read it.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/effects/WizardBuild.h"
#include "gif/GIFExtensions.h"
#include "platform/graphics/Bitmap.h"

namespace {

constexpr TColor kWhite = 0xFFFFFF, kBlack = 0x000000;

// The project, the copy that stands for the preview's, and a plain store.
struct Build {
  // Run builds into project, while copy is what the snapshot callback hands out, so a build can
  // read frames from one image while the store callback overwrites them in the other.
  TGIFImage project;
  TGIFImage copy;
  // Frame indices in the order they were stored. A frame stored twice appears twice, which lets a
  // test check the order of the passes as well as the final pictures.
  std::vector<Integer> stored;
  void Run(const TWizardRequest& request) {
    project.ReductionMethod = rdOctreeSystem;
    BuildWizardAnimation(
        project, request,
        [this]() -> TGIFImage& {
          // Each call refreshes the same copy from the project as it stands then, with all frames
          // stored so far. A reference from an earlier call therefore shows the newer state too.
          copy.Assign(&project);
          return copy;
        },
        [this](Integer index, TBitmap& picture) {
          stored.push_back(index);
          project.Images->FrameAt(index)->ReplaceBitmap(&picture);
        });
  }
  TBitmap& Picture(Integer frame) { return *project.Images->FrameAt(frame)->RenderedBitmap(); }
  // Rows from the top of a frame whose first column shows the colour.
  Integer RowsOf(Integer frame, TColor color) {
    Integer rows = 0;
    for (Integer y = 0; y < Picture(frame).GetHeight(); ++y) rows += Picture(frame).Canvas()->Pixels(0, y) == color;
    return rows;
  }
};

// A background: black, 200 x 120.
std::unique_ptr<TBitmap> Background(Integer width, Integer height, TColor color) {
  // The caller owns the bitmap. A request takes only its raw pointer, so the result must stay
  // alive until the build has run.
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  bitmap->Canvas()->Brush()->SetColor(color);
  bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
  return bitmap;
}

// A request that passes the check as it stands. Tests override single fields; the delay of 100 ms
// becomes 10 hundredths of a second in the file.
TWizardRequest Defaults() {
  TWizardRequest request;
  request.Width = 150;
  request.Height = 100;
  request.Count = 10;
  request.DelayMilliseconds = 100;
  request.TextLeft = 2;
  request.TextTop = 2;
  return request;
}

// The extension labels of a frame in order, with 0x100 + the first
// identifier byte for application extensions ("N" for the looping one).
std::vector<int> Labels(TGIFSubImage& frame) {
  std::vector<int> labels;
  for (Integer i = 0; i < frame.ExtensionList->Count(); ++i) {
    auto* extension = static_cast<TGIFExtension*>(frame.ExtensionList->GetItem(i));
    // The looping extension is recognised by its class and gives 'N'; any other extension gives
    // its own label byte.
    labels.push_back(dynamic_cast<TGIFAppExtNSLoop*>(extension) ? 'N' : extension->ExtensionLabel());
  }
  return labels;
}

// The request asks for 50 x 40 but the background is 200 x 120, so a frame of the smaller size
// would mean that the fields had won over the picture. White text on black lets single pixels tell
// text from background.
TEST(WizardBuild, ABackgroundGivesEveryFrameItsSizeAndTheTextWithTheDelay) {
  auto background = Background(200, 120, kBlack);
  TFont font;
  font.SetColor(kWhite);
  font.SetHeight(-20);
  TWizardRequest request = Defaults();
  request.Background = background.get();
  request.Width = 50;  // the picture's own size wins
  request.Height = 40;
  request.Text = "Pelisko";
  request.Font = &font;
  Build build;
  build.Run(request);
  ASSERT_EQ(build.project.Images->Count(), 10);
  for (Integer i = 0; i < 10; ++i) {
    TGIFSubImage& frame = *build.project.Images->FrameAt(i);
    EXPECT_EQ(frame.Width(), 200);
    EXPECT_EQ(frame.Height(), 120);
    ASSERT_NE(frame.ControlExtension, nullptr);
    EXPECT_EQ(frame.ControlExtension->QueryDelay(), 10);
    EXPECT_EQ(Labels(frame), std::vector<int>{elGraphicControl}) << "one graphic control, no looping";
    // The text is white somewhere near its corner, the rest black.
    Integer white = 0;
    // Only pure white pixels count, so blended glyph edges are left out. The low threshold of 20
    // among 28 x 98 pixels asks that text is there, not which font drew it.
    for (Integer y = 2; y < 30; ++y)
      for (Integer x = 2; x < 100; ++x) white += build.Picture(i).Canvas()->Pixels(x, y) == kWhite;
    EXPECT_GT(white, 20) << "frame " << i;
    EXPECT_EQ(build.Picture(i).Canvas()->Pixels(199, 119), kBlack);
    EXPECT_EQ(build.Picture(i).Canvas()->Pixels(0, 0), kBlack) << "the text starts at (2, 2)";
  }
}

// Milliseconds become hundredths of a second: 5 is 0.5 and gives 0, 15 is 1.5 and gives 2, 25 is
// 2.5 and also gives 2, 35 is 3.5 and gives 4. Rounding halves up would give 1 and 3 for the first
// and third.
TEST(WizardBuild, BlankFramesTakeTheFieldsAndDelaysRoundHalvesToEven) {
  EXPECT_EQ(WizardDelay(5), 0);
  EXPECT_EQ(WizardDelay(15), 2);
  EXPECT_EQ(WizardDelay(25), 2);
  EXPECT_EQ(WizardDelay(35), 4);
  EXPECT_EQ(WizardDelay(100), 10);
  Build build;
  TWizardRequest request = Defaults();
  request.DelayMilliseconds = 15;
  build.Run(request);
  ASSERT_EQ(build.project.Images->Count(), 10);
  EXPECT_EQ(build.project.Images->FrameAt(9)->Width(), 150);
  EXPECT_EQ(build.project.Images->FrameAt(9)->Height(), 100);
  EXPECT_EQ(build.project.Images->FrameAt(3)->ControlExtension->QueryDelay(), 2);
}

TEST(WizardBuild, RequestsThatCannotBeBuiltAreRefused) {
  struct Case {
    Integer count, width, height;
    TWizardEffect effect;
    bool fullRound;
    Integer lines;
    std::string expected;
  };
  // An empty message means the request is accepted. The rows with two and three frames fix the
  // limit: a full round needs at least three, while a single pass accepts two.
  const Case cases[] = {
      {10, 150, 100, weNone, false, 5, ""},
      {0, 150, 100, weNone, false, 5, kZeroParameterMessage},
      {10, 0, 100, weNone, false, 5, kZeroParameterMessage},
      {-3, 150, 100, weNone, false, 5, kZeroParameterMessage},
      {10, 150, -1, weNone, false, 5, kZeroParameterMessage},
      {10, 150, 100, weLines, false, 0, kLinesMessage},
      {10, 150, 100, weFallWall, true, 5, ""},
      {3, 150, 100, weFallWall, true, 5, ""},
      {2, 150, 100, weFallWall, true, 5, kFullRoundMessage},
      {2, 150, 100, weFallWall, false, 5, ""},
      {1, 150, 100, weRain, false, 5, ""},
  };
  for (const Case& c : cases) {
    TWizardRequest request = Defaults();
    request.Count = c.count;
    request.Width = c.width;
    request.Height = c.height;
    request.Effect = c.effect;
    request.FullRound = c.fullRound;
    request.Lines.Lines = c.lines;
    EXPECT_EQ(CheckWizardRequest(request), c.expected) << c.count << " " << c.width << " " << c.height;
  }
}

// Backgrounds white above and black from row 50: the strips that slide in
// show which rows of the key frame they carry.
std::unique_ptr<TBitmap> Halves(Integer height) {
  // With height 100, rows 0 to 49 are white and 50 to 99 black; with height 99 the black part is
  // one row shorter. The position of the colour change tells which key frame row a strip row came
  // from.
  auto background = Background(8, height, kWhite);
  background->Canvas()->Brush()->SetColor(kBlack);
  background->Canvas()->FillRect(Rect(0, 50, 8, height));
  return background;
}

TEST(WizardBuild, FallWallBringsInTheKeyFrameInOneOrTwoPasses) {
  for (const bool fullRound : {false, true}) {
    auto background = Halves(100);
    TWizardRequest request = Defaults();
    request.Background = background.get();
    request.Effect = weFallWall;
    request.FullRound = fullRound;
    request.FallWallPalette = false;
    Build build;
    build.Run(request);
    ASSERT_EQ(build.project.Images->Count(), 10);
    // First pass downwards: K = 10, s = 10 (full round: K = 5, s = 20);
    // the strip of frame d shows the key frame's bottom rows.
    const Integer k = fullRound ? 5 : 10, s = 100 / k;
    // The last frame of the pass is the key frame itself and is left out. Frame 6 of the single
    // pass has a strip of 60 rows: row 0 shows key row 40, white, and row 10 shows key row 50, the
    // first black one.
    for (Integer d = 0; d < k - 1; ++d) {
      const Integer strip = d * s;
      for (Integer y = 0; y < strip; ++y)
        EXPECT_EQ(build.Picture(d).Canvas()->Pixels(0, y), 100 - strip + y >= 50 ? kBlack : kWhite)
            << "full round " << fullRound << " frame " << d << " row " << y;
      // The first row below the strip must still be the frame's own background. In frame 3 of the
      // single pass that is row 30, white, directly under a strip that is black throughout.
      EXPECT_EQ(build.Picture(d).Canvas()->Pixels(0, strip), strip >= 50 ? kBlack : kWhite)
          << "frame " << d << " under its strip";
    }
    if (!fullRound) continue;
    // Second pass upwards from frame 5: s = 100 div 4, the key frame's top rows.
    for (Integer d = 5; d < 9; ++d) {
      // Frames 5 to 8 have strips of 0, 25, 50 and 75 rows at the bottom. In frame 8, rows 25 to
      // 99 show key rows 0 to 74, so black begins at row 75.
      const Integer strip = (d - 5) * 25;
      for (Integer y = 100 - strip; y < 100; ++y)
        EXPECT_EQ(build.Picture(d).Canvas()->Pixels(0, y), y - (100 - strip) >= 50 ? kBlack : kWhite)
            << "frame " << d << " row " << y;
      if (strip) {
        // The row just above the strip keeps the background: row 74 in frame 6 is black, row 49 in
        // frame 7 is white.
        EXPECT_EQ(build.Picture(d).Canvas()->Pixels(0, 99 - strip), 99 - strip >= 50 ? kBlack : kWhite);
      }
    }
  }
}

// An odd count shows how the round is divided: 7 div 2 = 3 frames go to the first pass and the
// remaining four to the second.
TEST(WizardBuild, FullRoundOfSevenFramesSplitsAtThree) {
  auto background = Halves(99);
  TWizardRequest request = Defaults();
  request.Background = background.get();
  request.Count = 7;
  request.Effect = weFallWall;
  request.FullRound = true;
  request.FallWallPalette = false;
  Build build;
  build.Run(request);
  // The first seven stores are the backgrounds, one for each frame, and are skipped. What follows
  // shows that each pass stores its key frame, the last of its half, before the frames that carry
  // strips of it.
  const std::vector<Integer> afterBackgrounds(build.stored.begin() + 7, build.stored.end());
  EXPECT_EQ(afterBackgrounds, (std::vector<Integer>{2, 0, 1, 6, 3, 4, 5}))
      << "the text on frame 2, frames 0 and 1, the text on frame 6, frames 3 to 5";
  // Both passes step by 99 div 3 = 33 rows.
  EXPECT_EQ(build.Picture(1).Canvas()->Pixels(0, 32), kBlack);
  // The strip of frame 1 fills rows 0 to 32 with key rows 66 to 98, all black, so row 33 is the
  // first background row and white.
  EXPECT_EQ(build.Picture(1).Canvas()->Pixels(0, 33), kWhite);
  // Frame 4 is one step into the second pass: rows 66 to 98 show key rows 0 to 32, all white, and
  // row 65 is still black background.
  EXPECT_EQ(build.Picture(4).Canvas()->Pixels(0, 66), kWhite);
  EXPECT_EQ(build.Picture(4).Canvas()->Pixels(0, 65), kBlack);
}

TEST(WizardBuild, LoopingComesBeforeTheFirstGraphicControlAndThePeersReadTheFile) {
  TWizardRequest request = Defaults();
  request.Count = 4;
  request.DelayMilliseconds = 150;
  request.Loop = true;
  request.Effect = weMoveApart;
  Build build;
  build.Run(request);
  EXPECT_EQ(Labels(*build.project.Images->FrameAt(0)), (std::vector<int>{'N', elGraphicControl}));
  for (Integer i = 1; i < 4; ++i)
    EXPECT_EQ(Labels(*build.project.Images->FrameAt(i)), std::vector<int>{elGraphicControl});
  // The process id in the folder name keeps test processes running at the same time from writing
  // over each other's files.
  const auto folder = std::filesystem::temp_directory_path() / ("wizard-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "built.gif").string();
  build.project.SaveToFile(file);

  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  // Opening reads only the header; the slurp fills ImageCount and SavedImages, which the checks
  // below use.
  ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  ASSERT_EQ(gif->ImageCount, 4);
  for (int i = 0; i < 4; ++i) {
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 15);
    EXPECT_EQ(gif->SavedImages[i].ImageDesc.Width, 150);
  }
  EXPECT_EQ(gif->SavedImages[0].ExtensionBlocks[0].Function, APPLICATION_EXT_FUNC_CODE);
  DGifCloseFile(gif, &error);

  const std::string out = (folder / "identify.txt").string();
  // This needs ImageMagick's identify on the path, or the exit status is not 0. The doubled
  // backslash leaves \n for identify itself to expand, giving one line per frame with its delay
  // and size.
  ASSERT_EQ(std::system(("identify -format '%T %wx%h\\n' '" + file + "' > '" + out + "'").c_str()), 0);
  FILE* f = std::fopen(out.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char text[512] = {};
  // One byte less than the buffer is read, and the string is built from the count returned; the
  // four expected lines take 44 bytes.
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(text, n), "15 150x100\n15 150x100\n15 150x100\n15 150x100\n");
  std::filesystem::remove_all(folder);
}

}  // namespace
