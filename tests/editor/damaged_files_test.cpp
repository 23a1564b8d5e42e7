// Opening a GIF file whose data stops before its end: the frames there are
// open as the project once the user has been told, with the file's name.
#include <random>

#include "editor_support.h"
#include "gif_support.h"
#include "gif/GIFSubImage.h"

namespace editortest {
namespace {

using giftest::Bytes;

// Six 48 x 32 frames of noise over 256 grey colours, as giflib writes them:
// each frame's data takes several sub-blocks.
Bytes SixFrames() {
  giftest::GifSpec spec;
  spec.width = 48;
  spec.height = 32;
  for (int i = 0; i < 256; ++i)
    spec.global.push_back({static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(i)});
  std::mt19937 noise(7);
  for (int f = 0; f < 6; ++f) {
    spec.frames.push_back({48, 32, {}, {}});
    Bytes pixels(48 * 32);
    for (auto& pixel : pixels) pixel = static_cast<unsigned char>(noise() | 1);
    spec.pixels.push_back(pixels);
  }
  return giftest::WriteGif(spec);
}

// Where the image descriptors of a file with a global table and no
// extensions stand.
std::vector<size_t> Descriptors(const Bytes& file) {
  size_t pos = 13 + (3u << ((file[10] & 7) + 1));
  std::vector<size_t> offsets;
  while (pos < file.size() && file[pos] == 0x2C) {
    offsets.push_back(pos);
    pos += 11;
    while (file[pos] != 0) pos += 1 + file[pos];
    ++pos;
  }
  return offsets;
}

std::string Told(const std::string& text) { return "GIF Message:\rSeverity: Warning\rMessage:  " + text; }

class DamagedFileTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    Whole = SixFrames();
    Frames = Descriptors(Whole);
    ASSERT_EQ(Frames.size(), 6u);
    ASSERT_EQ(Whole.back(), 0x3B);
    WholeFile = Work() + "/whole.gif";
    Cut = Work() + "/cut file.gif";
    WriteFile(WholeFile, std::string(Whole.begin(), Whole.end()));
  }
  void WriteCut(size_t size) { WriteFile(Cut, std::string(Whole.begin(), Whole.begin() + long(size))); }
  Bytes Whole;
  std::vector<size_t> Frames;
  std::string WholeFile, Cut;
};

// Files cut where a reader finds the data missing in each way it can: the
// project holds the frames read, the last one in part when its data stops.
TEST_F(DamagedFileTest, ACutFileOpensWithTheFramesItHoldsAndSaysItEndedEarly) {
  const size_t fourth = Frames[3];
  struct Case {
    const char* where;
    size_t size;
    Integer frames;
    bool lastInPart;
  } cases[] = {
      {"in the middle of the fourth frame's data", fourth + 11 + 700, 4, true},
      {"at a sub-block's count byte", fourth + 11 + 1 + 256, 4, true},
      {"inside the fourth frame's descriptor", fourth + 4, 3, false},
      {"where the fourth frame begins", fourth, 3, false},
      {"before the trailer", Whole.size() - 1, 6, false},
  };
  StartAndShow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    WriteCut(c.size);
    Dialogs().ExpectFileDialog(Cut, TFileDialogKind::Open);
    Dialogs().ExpectMessageDlg(
        Told("File ended early: cut file.gif: " + std::to_string(c.frames) + " frames read"), mrIgnore,
        mtWarning, TMsgDlgButtons{mbAbort, mbIgnore, mbAll});
    Rozora->OpenButton->Click();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    ASSERT_NE(Rozora->Project.Image(), nullptr);
    EXPECT_EQ(Rozora->Project.FileName(), Cut);
    EXPECT_EQ(Rozora->Caption(), "Tavrel Pelisko Pro: cut file.gif");
    EXPECT_EQ(Rozora->Project.Image()->Images->Count(), c.frames);
    EXPECT_EQ(GifPreview->FrameList->Items().Count(), c.frames);
    EXPECT_EQ(Rozora->StatusBar->Panels(1)->Text(), " Frame 1 of " + std::to_string(c.frames));
    // The last frame read keeps the colour 0 where its data is missing;
    // giflib's frames have none.
    TGIFSubImage* last = Rozora->Project.Image()->Images->FrameAt(c.frames - 1);
    EXPECT_EQ(last->PixelAt(47, 31) == 0, c.lastInPart);
  }
}

TEST_F(DamagedFileTest, AbortLeavesTheOpenProjectAsItWas) {
  StartAndShow({WholeFile});
  TGIFImage* project = Rozora->Project.Image();
  WriteCut(Frames[3] + 4);
  Dialogs().ExpectFileDialog(Cut, TFileDialogKind::Open);
  Dialogs().ExpectMessageDlg(Told("File ended early: cut file.gif: 3 frames read"), mrAbort);
  Dialogs().ExpectMessage("GIF file aborted", IDOK);
  Rozora->OpenButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Rozora->Project.Image(), project);
  EXPECT_EQ(Rozora->Project.FileName(), WholeFile);
  EXPECT_EQ(GifPreview->FrameList->Items().Count(), 6);
}

// A whole file says nothing; one that holds no frame at all fails as before,
// with the reader's text.
TEST_F(DamagedFileTest, WholeFilesAndFilesWithoutAFrameSayNothingOfAnEarlyEnd) {
  StartAndShow({WholeFile});
  EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 6);
  WriteCut(Frames[0] + 4);
  Dialogs().ExpectFileDialog(Cut, TFileDialogKind::Open);
  Dialogs().ExpectMessage("Premature end of data", IDOK);
  Rozora->OpenButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Rozora->Project.FileName(), WholeFile);
}

}  // namespace
}  // namespace editortest
