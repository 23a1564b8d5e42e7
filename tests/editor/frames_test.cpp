// The frame commands of the main window on a five-frame project: exchange,
// move, export read back by ImageMagick, import of every picture kind,
// scanning through SANE's test device, and the about box.
#include <QApplication>
#include <QKeyEvent>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "editor/MoveFrameDlg.h"
#include "editor_support.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Jpeg.h"
#include "platform/uiservices/Tewlin.h"
#include "SharedData.h"

namespace editortest {
namespace {

// The output of a command line.
std::string Output(const std::string& command) {
  std::string text;
  // The pipe carries standard output only, and the exit status from pclose is dropped. A command
  // that cannot run or prints nothing gives an empty string, which then fails the caller's
  // comparison.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    // The character stays an int until it is tested: in a char, the byte 0xFF could not be told
    // from EOF.
    for (int c; (c = fgetc(pipe)) != EOF;) text += char(c);
    pclose(pipe);
  }
  return text;
}

// Little-endian bytes of a metafile.
struct TLittleEndian {
  // A std::string holds zero bytes as well as others, so binary records can be built in it and
  // written out whole.
  std::string bytes;
  // Appends the low 16 bits, low byte first, and drops higher ones: 0x0300 becomes 00 03. The
  // returned reference lets a record be written as one chain in field order.
  TLittleEndian& U16(unsigned v) {
    bytes += char(v & 0xFF);
    bytes += char((v >> 8) & 0xFF);
    return *this;
  }
  // The low half goes first, so 0x9AC6CDD7 becomes D7 CD C6 9A.
  TLittleEndian& U32(unsigned v) { return U16(v & 0xFFFF).U16(v >> 16); }
};

// A placeable metafile of 1440 x 720 units at 1440 units per inch (96 x 48
// pixels), holding only its end record.
std::string PlaceableWmf() {
  TLittleEndian head;
  // At 1440 units per inch, 1440 units are one inch and 720 half an inch, which at 96 pixels per
  // inch gives the 96 x 48 that the import test expects.
  head.U32(0x9AC6CDD7).U16(0).U16(0).U16(0).U16(1440).U16(720).U16(1440).U32(0);
  unsigned sum = 0;
  // The checksum is the exclusive or of the ten 16-bit words written so far, so it must be taken
  // before it is appended itself. The casts to Byte matter: where char is signed, a byte such as
  // 0xD7 would widen to a negative number and spoil the high bits.
  for (size_t i = 0; i < head.bytes.size(); i += 2) sum ^= Byte(head.bytes[i]) | Byte(head.bytes[i + 1]) << 8;
  head.U16(sum);
  // Sizes here count 16-bit words: nine for this header and three for the end record. The 22 bytes
  // of the placeable header before it are not part of the sum. Adding a record means raising the
  // total and, if it is longer than three words, the largest record size too.
  head.U16(1).U16(9).U16(0x0300).U32(9 + 3).U16(0).U32(3).U16(0);
  // The end record is its own size of three words, two of them taken by the size field, and the
  // function number 0.
  head.U32(3).U16(0);
  return head.bytes;
}

// An enhanced metafile whose frame is 25.4 x 50.8 mm over a device of 1000
// pixels in 254 mm (96 x 192 pixels), holding only its end record.
std::string FramedEmf() {
  TLittleEndian out;
  // The header is 88 bytes long. Its frame is in hundredths of a millimetre: 2540 x 5080 is 25.4 x
  // 50.8 mm, one inch by two, hence 96 x 192 pixels at 96 per inch. The device's own density, 1000
  // pixels over 254 mm, would give 100 x 200 instead, so the import test also tells which of the
  // two is used.
  out.U32(1).U32(88).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(2540).U32(5080);
  // 88 + 20 is the whole file in bytes, header and end record, and the 2 after it counts those two
  // records. Both must follow any record that is added.
  out.U32(0x464D4520).U32(0x10000).U32(88 + 20).U32(2).U16(16).U16(0).U32(0).U32(0).U32(0);
  out.U32(1000).U32(1000).U32(254).U32(254);
  // The end record is 20 bytes and repeats its size in its last field.
  out.U32(14).U32(20).U32(0).U32(0).U32(20);
  return out.bytes;
}

// Opens the five-frame file in the main window and gives the tests their ways to look at the
// result. The helpers reach the project and the preview through the global forms, so they work
// only once SetUp has shown them.
class FramesTest : public FiveFramesTest {
protected:
  void SetUp() override {
    FiveFramesTest::SetUp();
    // A skip in the base SetUp returns from that function only. Without this check the window
    // would be started for a test that is already skipped.
    if (IsSkipped()) return;
    StartAndShow({Five});
  }
  // The frames by their places: 1 to 5 in the file's order.
  // Each frame's number in the file, from the comment that Tagged gives it:
  // a frame that is rewritten to show the same picture in its new place
  // keeps its extensions, but not always its rectangle.
  static std::vector<int> Order(TGIFImage& image) {
    std::vector<int> order;
    for (Integer i = 0; i < image.Images->Count(); ++i) {
      TGIFExtensionList& list = *image.Images->FrameAt(i)->ExtensionList;
      // A frame without a comment counts as 0, so an untagged or newly made frame shows up as a
      // wrong order. With several comments the last one counts, and text that is not a number
      // makes stoi throw.
      int id = 0;
      for (Integer k = 0; k < list.GetCount(); ++k)
        if (auto* comment = dynamic_cast<TGIFCommentExtension*>(list.GetExtension(k)))
          id = std::stoi(comment->CommentLines[0]);
      order.push_back(id);
    }
    return order;
  }
  // Five with each frame's number (from 1) in a comment of its own.
  std::string Tagged() {
    // The numbers go into a separate image loaded from the file, so neither Five nor the open
    // project changes.
    TGIFImage image;
    image.LoadFromFile(Five);
    for (Integer i = 0; i < image.Images->Count(); ++i) {
      TGIFSubImage* frame = image.Images->FrameAt(i);
      auto comment = std::make_unique<TGIFCommentExtension>(frame);
      comment->CommentLines.Add(std::to_string(i + 1));
      frame->ExtensionList->Add(std::move(comment));
    }
    const std::string path = Work() + "/tagged.gif";
    image.SaveToFile(path);
    return path;
  }
  // The still picture of the preview against the current frame's rendering.
  static void ExpectPreviewShowsCurrentFrame() {
    // Sizes are compared first, then the single pixel in the middle, so this tells frames apart
    // only where their centres differ. An ASSERT that fails here leaves this helper, not the test
    // that called it.
    TBitmap* still = GifPreview->FrameImage->Picture()->Bitmap();
    TBitmap* frame = GifPreview->PreviewCopy()->Images->FrameAt(GifPreview->CurrentFrame)->RenderedBitmap();
    ASSERT_EQ(still->Width(), frame->Width());
    ASSERT_EQ(still->Height(), frame->Height());
    EXPECT_EQ(still->Canvas()->Pixels(still->Width() / 2, still->Height() / 2),
              frame->Canvas()->Pixels(frame->Width() / 2, frame->Height() / 2));
  }
  // Looks the frame up in the project, not in the preview's copy, at each call. Call it again
  // after a command that may replace the frame rather than keeping the reference. There must be a
  // current frame.
  static TGIFSubImage& Current() { return *Rozora->Project.Image()->Images->FrameAt(GifPreview->CurrentFrame); }
};

// The preview's copy after a change shares the project's pixels and colour
// tables and has extensions of its own; the project keeps its frames when
// the copy is replaced or written to.
TEST_F(FramesTest, ThePreviewsCopySharesThePixelsAndTablesOfTheProject) {
  TGIFImage& project = *Rozora->Project.Image();
  // The current frame gets an entry in its local table, so the comparison of local tables below
  // has at least one that is not empty. The copy has to be made again to see it.
  Current().LocalTable->AppendColor(clRed);
  GifPreview->SetCopy(&project);
  TGIFImage* copy = GifPreview->PreviewCopy();
  ASSERT_EQ(copy->Images->Count(), project.Images->Count());
  EXPECT_EQ(copy->GlobalColorTable().RGBEntries(), project.GlobalColorTable().RGBEntries());
  for (Integer i = 0; i < project.Images->Count(); ++i) {
    SCOPED_TRACE(i);
    TGIFSubImage* mine = copy->Images->FrameAt(i);
    TGIFSubImage* theirs = project.Images->FrameAt(i);
    // These are addresses, not contents: equal ones mean that both frames use the same storage.
    EXPECT_EQ(mine->ReadPixels(), theirs->ReadPixels());
    EXPECT_EQ(mine->LocalTable->RGBEntries(), theirs->LocalTable->RGBEntries());
    ASSERT_EQ(mine->ExtensionList->GetCount(), theirs->ExtensionList->GetCount());
    // Extensions point back to their frame, so they cannot be shared: one still owned by the
    // project's frame would tie the copy to the project.
    for (Integer e = 0; e < mine->ExtensionList->GetCount(); ++e)
      EXPECT_EQ(mine->ExtensionList->GetExtension(e)->OwnerFrame(), mine);
  }
  using Pixels = std::vector<Byte>;
  // The bytes are copied into a vector, because a pointer kept from here would show a changed
  // buffer as equal to itself.
  const Pixels before(Current().ReadPixels(), Current().ReadPixels() + Current().PixelBufferSize);
  // Writing goes through Pixels, which has to part the copy from the shared buffer first. Flipping
  // a bit changes the byte whatever it held, so a write that reached the project cannot go
  // unnoticed.
  copy->Images->FrameAt(GifPreview->CurrentFrame)->Pixels()[0] ^= 0x01;
  GifPreview->SetCopy(&project);
  EXPECT_EQ(Pixels(Current().ReadPixels(), Current().ReadPixels() + Current().PixelBufferSize), before);
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->FrameAt(GifPreview->CurrentFrame)->ReadPixels(),
            Current().ReadPixels());
}

TEST_F(FramesTest, ExchangeAndMoveReorderTheFrames) {
  struct Case {
    const char* dialog;
    const char *first, *second;
    std::vector<int> order;
    const char* message;  // none: the order changes
  };
  const std::vector<int> same{1, 2, 3, 4, 5};
  const std::string tagged = Tagged();
  // An exchange swaps two places and leaves the rest. A move takes the frame out and puts it back
  // at the new place: 1 to 5 leaves 2, 3, 4, 5 and adds 1 at the end. Equal numbers are accepted
  // and change nothing, while 0, 6 and -1 lie outside the places 1 to 5.
  for (const Case& c : {
           Case{"Exchange place", "1", "5", {5, 2, 3, 4, 1}, nullptr},
           Case{"Exchange place", "4", "4", same, nullptr},
           Case{"Exchange place", "2", "6", same, "Second parameter falls outside the limits allowable values."},
           Case{"Exchange place", "0", "3", same, "First parameter falls outside the limits allowable values."},
           Case{"Move frame", "1", "5", {2, 3, 4, 5, 1}, nullptr},
           Case{"Move frame", "5", "1", {5, 1, 2, 3, 4}, nullptr},
           Case{"Move frame", "3", "3", same, nullptr},
           Case{"Move frame", "6", "1", same, "Current parameter falls outside the limits allowable values."},
           Case{"Move frame", "2", "-1", same, "New parameter falls outside the limits allowable values."},
       }) {
    SCOPED_TRACE(std::string(c.dialog) + " " + c.first + " " + c.second);
    // Every case starts from the file's order.
    Rozora->Project.MarkSaved();  // nothing to save before opening again
    Rozora->OpenProjectFile(tagged);
    GifPreview->NextFrameButton->Click();
    // Answers are queued before the click, because the command runs its dialogs inside Click and
    // returns only when they are closed.
    AnswerFrameNumbers(c.dialog, c.first, c.second);
    if (c.message) Dialogs().ExpectMessage(c.message, IDOK, "Error!", MB_OK | MB_ICONINFORMATION);
    (std::string(c.dialog) == "Move frame" ? Rozora->Moveframe1 : Rozora->Exchange1)->Click();
    // Nothing left in the queue means that each expected dialog really came up.
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(Order(*Rozora->Project.Image()), c.order);
    EXPECT_EQ(Order(*GifPreview->PreviewCopy()), c.order) << "the preview holds the new order";
    EXPECT_EQ(GifPreview->FrameList->Items().Count(), 5);
    ExpectPreviewShowsCurrentFrame();
  }
  // A field that is not a number is reported and changes nothing.
  AnswerFrameNumbers("Exchange place", "two", "3");
  Dialogs().ExpectMessage("", IDOK);
  Rozora->Exchange1->Click();
  EXPECT_EQ(Order(*Rozora->Project.Image()), (std::vector<int>{1, 2, 3, 4, 5}));
  // Cancel ends the command.
  Dialogs().ExpectModal("Move frame", [](TForm& form) { dynamic_cast<TMoveFrameForm&>(form).Button2->Click(); });
  Rozora->Moveframe1->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
}

TEST_F(FramesTest, ExportWritesTheFormatTheNameAsksFor) {
  GifPreview->NextFrameButton->Click();  // frame 2: 30 x 30
  struct Case {
    std::string chosen, written, format;
  };
  // The extension picks the format. An unknown one such as .dat is kept in the name but written as
  // a bitmap, and a name without one gets .bmp. The last number is the count of images for a GIF
  // and the quality for a JPEG.
  for (const Case& c : {Case{"one.gif", "one.gif", "GIF 30 30 1"}, Case{"two.jpg", "two.jpg", "JPEG 30 30 90"},
                        Case{"three.jpeg", "three.jpeg", "JPEG 30 30 90"}, Case{"four.bmp", "four.bmp", "BMP3 30 30"},
                        Case{"five.dat", "five.dat", "BMP3 30 30"}, Case{"plain", "plain.bmp", "BMP3 30 30"}}) {
    SCOPED_TRACE(c.chosen);
    Dialogs().ExpectFileDialog(Work() + "/" + c.chosen, TFileDialogKind::Save);
    Rozora->ExportFrameButton->Click();
    const std::string path = Work() + "/" + c.written;
    ASSERT_TRUE(std::filesystem::exists(path));
    std::string format = c.format.substr(0, c.format.find(' '));
    const std::string probe = format == "GIF"    ? "'%m %w %h %n\\n'"
                              : format == "JPEG" ? "'%m %w %h %Q\\n'"
                                                 : "'%m %w %h\\n'";
    std::string seen = Output("identify -format " + probe + " '" + path + "' 2>/dev/null");
    // Identify prints a line for each image, so only the first is kept. If it printed nothing, the
    // text stays empty and the comparison fails.
    seen = seen.substr(0, seen.find('\n'));
    EXPECT_EQ(seen, c.format);
  }
  // The exported GIF holds the frame's picture.
  TGIFImage back;
  back.LoadFromFile(Work() + "/one.gif");
  ASSERT_EQ(back.Images->Count(), 1);
  EXPECT_EQ(back.Images->FrameAt(0)->RenderedBitmap()->Canvas()->Pixels(15, 15),
            Current().RenderedBitmap()->Canvas()->Pixels(15, 15));
}

TEST_F(FramesTest, AnExportThatCannotBeWrittenLeavesNoFile) {
  const std::string folder = Work() + "/out";
  std::filesystem::create_directory(folder);
  // A folder stands where the file should go: nothing can replace it.
  std::filesystem::create_directory(folder + "/taken.bmp");
  // Two ways to fail: the target is a folder, or the folder to write into does not exist.
  for (const char* name : {"taken.bmp", "missing/frame.gif"}) {
    SCOPED_TRACE(name);
    Dialogs().ExpectFileDialog(folder + "/" + name);
    Dialogs().ExpectMessage("", IDOK);
    Rozora->Export1->Click();
    EXPECT_EQ(Dialogs().Pending(), 0u);
  }
  // The listing does not go into subfolders, so the one entry expected is the folder taken.bmp
  // made above.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"taken.bmp"}) << "no partial or temporary file";
}

TEST_F(FramesTest, ImportPutsEveryKindOfPictureIntoTheCurrentFrame) {
  const std::string dir = Work() + "/pictures";
  std::filesystem::create_directory(dir);
  ASSERT_EQ(std::system(("convert -size 24x16 xc:'#FF0000' '" + dir + "/red.bmp'").c_str()), 0);
  ASSERT_EQ(std::system(("convert -size 20x12 xc:'#0000FF' -quality 95 '" + dir + "/blue.jpg'").c_str()), 0);
  ASSERT_EQ(std::system(("convert -size 16x16 xc:'#00FF00' '" + dir + "/green.ico'").c_str()), 0);
  WriteFile(dir + "/clip.wmf", PlaceableWmf());
  WriteFile(dir + "/drawing.emf", FramedEmf());
  struct Case {
    std::string file;
    Integer width, height;
    TColor center;  // clNone: not checked
  };
  // The two metafiles hold no drawing, so only the size read from their headers is checked, and
  // the animation's colours are compared separately below.
  for (const Case& c : {Case{LoopingAnimation(), 100, 100, clNone}, Case{dir + "/red.bmp", 24, 16, clRed},
                        Case{dir + "/blue.jpg", 20, 12, clBlue}, Case{dir + "/green.ico", 16, 16, clLime},
                        Case{dir + "/clip.wmf", 96, 48, clNone}, Case{dir + "/drawing.emf", 96, 192, clNone}}) {
    SCOPED_TRACE(c.file);
    GifPreview->NextFrameButton->Click();
    // The index is read from the preview rather than counted, since there are six pictures for
    // five frames.
    const Integer index = GifPreview->CurrentFrame;
    // The place is saved as numbers before the import, which changes the size but must keep the
    // frame where it was.
    const Integer left = Current().Left(), top = Current().Top();
    Dialogs().ExpectFileDialog(c.file, TFileDialogKind::OpenPicture);
    Rozora->ImportFrameButton->Click();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    ASSERT_EQ(GifPreview->CurrentFrame, index);
    EXPECT_EQ(Current().Width(), c.width);
    EXPECT_EQ(Current().Height(), c.height);
    EXPECT_EQ(Current().Left(), left);
    EXPECT_EQ(Current().Top(), top);
    TBitmap* picture = Current().RenderedBitmap();
    if (c.center != clNone) {
      // A TColor has red in its low byte, then green, then blue. Each is compared on its own with
      // a margin of 8, because JPEG does not keep colours exactly: a blue of 247 to 255 passes for
      // 255.
      const TColor seen = picture->Canvas()->Pixels(c.width / 2, c.height / 2);
      for (int shift : {0, 8, 16})
        EXPECT_NEAR((seen >> shift) & 0xFF, (c.center >> shift) & 0xFF, 8) << std::hex << seen;
    }
    EXPECT_EQ(Rozora->Project.Image()->Images->Count(), 5);
    ExpectPreviewShowsCurrentFrame();
  }
  // An animated GIF gives its first frame.
  TGIFImage loop;
  loop.LoadFromFile(LoopingAnimation());
  Dialogs().ExpectFileDialog(LoopingAnimation());
  Rozora->Insertfromfile1->Click();
  TBitmap* first = loop.Images->FrameAt(0)->RenderedBitmap();
  // Steps of nine from 0 to 99 compare 12 x 12 points, enough to tell a wrong frame or a shifted
  // picture without reading all 10,000 pixels.
  for (Integer y = 0; y < 100; y += 9)
    for (Integer x = 0; x < 100; x += 9)
      ASSERT_EQ(Current().RenderedBitmap()->Canvas()->Pixels(x, y), first->Canvas()->Pixels(x, y)) << x << "," << y;
}

TEST_F(FramesTest, AnImportedPictureKeepsTheFramesTimingAndLooping) {
  TGIFSubImage& frame = Current();  // frame 1: the looping extension and a delay
  ASSERT_NE(frame.ControlExtension, nullptr);
  // The values are copied now, because the import may replace the frame and its extensions. The
  // count of blocks shows an extension that was lost or added twice.
  const Integer delay = frame.ControlExtension->QueryDelay();
  const Integer disposal = frame.ControlExtension->QueryDisposal();
  const Integer blocks = frame.ExtensionList->GetCount();
  Dialogs().ExpectFileDialog(LoopingAnimation());
  Rozora->Insertfromfile1->Click();
  TGIFSubImage& after = Current();
  ASSERT_NE(after.ControlExtension, nullptr);
  EXPECT_EQ(after.ControlExtension->QueryDelay(), delay);
  EXPECT_EQ(after.ControlExtension->QueryDisposal(), disposal);
  EXPECT_EQ(after.ExtensionList->GetCount(), blocks);
  // Saved and read by giflib's peer: the animation still loops.
  Rozora->SaveButton->Click();
  // The project was opened from Five, so saving writes there and gifsicle reads the result from
  // the file itself.
  EXPECT_NE(Output("gifsicle --info '" + Five + "' 2>/dev/null").find("loop forever"), std::string::npos);
}

TEST_F(FramesTest, AProjectWithoutFramesRefusesTheFrameCommandsWithAMessage) {
  while (Rozora->Project.Image()->Images->Count() > 0) Rozora->Project.Image()->Images->Delete(0);
  GifPreview->SetCopy(Rozora->Project.Image());
  // Export and import ask for the file first and only then find that there is no frame, so both
  // dialogs are queued, in that order.
  Dialogs().ExpectFileDialog(Work() + "/out.bmp");
  Dialogs().ExpectMessage("The project has no frame to work on.", IDOK);
  Rozora->Export1->Click();
  Dialogs().ExpectFileDialog(LoopingAnimation());
  Dialogs().ExpectMessage("The project has no frame to work on.", IDOK);
  Rozora->Insertfromfile1->Click();
  // This fixture sets up no scan device: the missing frame has to be reported before any scanner
  // is looked for.
  Dialogs().ExpectMessage("The project has no frame to work on.", IDOK);
  Rozora->ScanButton->Click();
  Dialogs().ExpectMessage("The current frame has no picture.", IDOK);
  GifPreview->OptionButton->Click();
  // With no frames even place 1 is out of range, and only the first number is reported although
  // both are wrong.
  AnswerFrameNumbers("Exchange place", "1", "1");
  Dialogs().ExpectMessage("First parameter falls outside the limits allowable values.", IDOK);
  Rozora->Exchange1->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Work() + "/out.bmp"));
}

TEST_F(FramesTest, AnEmptyFrameIsNotExportedNorGivenASizeOrAPicture) {
  // The frame stays in the list but has no width or height, a different case from a project
  // without frames, and so a different message.
  Current().SetPlacement(0, 0, 0, 0);
  GifPreview->SetCopy(Rozora->Project.Image());
  Dialogs().ExpectFileDialog(Work() + "/out.gif");
  Dialogs().ExpectMessage("The current frame has no picture.", IDOK);
  Rozora->Export1->Click();
  Dialogs().ExpectMessage("The current frame has no picture.", IDOK);
  GifPreview->OptionButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Work() + "/out.gif"));
}

// Scanning through SANE's test backend, in a configuration of the test's own.
class ScanTest : public FramesTest {
protected:
  void SetUp() override {
    FramesTest::SetUp();
    if (IsSkipped()) return;
    // The path where a scan leaves its bitmap: one test reads the new scan there, the other plants
    // a damaged file and checks that it is left alone.
    Stale = (std::filesystem::path(Rozora->StartDir) / kScanFileName).string();
  }
  void UseBackends(const std::string& lines) { Sane.UseBackends(lines); }
  // As a member it is constructed before SetUp starts the program and destroyed after TearDown, so
  // it is there for the whole run of the window.
  SaneTestDevice Sane;
  std::string Stale;
};

TEST_F(ScanTest, APageFromTheTestDeviceBecomesTheCurrentFrame) {
  GifPreview->NextFrameButton->Click();
  TGIFSubImage& frame = Current();
  const Integer left = frame.Left(), top = frame.Top();
  Integer calls = 0;
  // The observer runs while the click below is still scanning. Counting its calls proves that
  // progress was reported at all; otherwise the check inside it might never run.
  SetScanProgressObserver([&](TForm& progress, Integer) {
    ++calls;
    EXPECT_TRUE(progress.Visible());
  });
  Rozora->ScanButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_GT(calls, 0);
  // The scanned file is a Windows bitmap that ImageMagick reads, and the
  // frame has its size: the test device's page of 80 x 100 mm at 50 dpi.
  std::string seen = Output("identify -format '%m %w %h\\n' 'bmp:" + Stale + "' 2>/dev/null");
  // At 50 dots per inch, 80 mm are 157.48 pixels and 100 mm are 196.85; the fractions are dropped,
  // not rounded.
  EXPECT_EQ(seen, "BMP3 157 196\n");
  EXPECT_EQ(Current().Width(), 157);
  EXPECT_EQ(Current().Height(), 196);
  EXPECT_EQ(Current().Left(), left);
  EXPECT_EQ(Current().Top(), top);
  EXPECT_EQ(Current().RenderedBitmap()->Canvas()->Pixels(80, 100), clBlack) << "the device's solid black page";
  ExpectPreviewShowsCurrentFrame();
  // The device named in the settings is used.
  Setting("Scanner", "test:1");
  Rozora->ScanButton->Click();
  EXPECT_EQ(Current().Width(), 157);
  Setting("Scanner", "nothing:0");
  Dialogs().ExpectMessage("", IDOK);
  Rozora->ScanButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  // Calling back on an empty history would be undefined, so the test stops here if no message was
  // recorded.
  ASSERT_FALSE(Dialogs().History().empty());
  EXPECT_NE(Dialogs().History().back().Text.find("nothing:0"), std::string::npos);
}

TEST_F(ScanTest, ACancelledScanOrNoScannerChangesNothingAndReadsNoFile) {
  // A damaged picture left from before: reading it would fail.
  WriteFile(Stale, "not a bitmap");
  const Integer width = Current().Width();
  // Clicking whatever buttons the progress window holds, from inside its own report, stands for
  // the user's cancel in the middle of a scan.
  SetScanProgressObserver([](TForm& progress, Integer) {
    for (Integer i = 0; i < progress.ControlCount(); ++i)
      if (auto* button = dynamic_cast<TButton*>(progress.Controls(i))) button->Click();
  });
  Rozora->ScanButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u) << "a cancel ends without a message";
  EXPECT_EQ(Current().Width(), width);
  // The same bytes show that the cancelled scan did not write over the old file.
  EXPECT_EQ(ReadFile(Stale), "not a bitmap");
  // The observer goes before the next scan, which has to end for want of a scanner and not by a
  // cancel.
  SetScanProgressObserver(nullptr);
  UseBackends("");
  Dialogs().ExpectMessage("No scanner was found. Connect a scanner and try again.", IDOK);
  Rozora->Scan1->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Current().Width(), width);
  EXPECT_EQ(ReadFile(Stale), "not a bitmap");
}

TEST_F(FramesTest, TheAboutBoxShowsTheProgramAndClosesWithEscape) {
  Dialogs().ExpectModal("About Tavrel Pelisko Pro", [](TForm& form) {
    std::vector<std::string> texts;
    for (Integer i = 0; i < form.ControlCount(); ++i)
      if (auto* label = dynamic_cast<TLabel*>(form.Controls(i))) texts.push_back(label->Caption());
    // The labels are compared in the order of the form's controls. The box shows the contact
    // address without its first seven characters; an address shorter than that would make substr
    // throw.
    EXPECT_EQ(texts, (std::vector<std::string>{"Tavrel Pelisko Pro", "Version 1.0", Rozora->HomePageAddress(),
                                               Rozora->ContactAddress().substr(7)}));
    // sendEvent delivers the key before it returns, so the event can live on the stack.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form.Widget(), &escape);
  });
  Rozora->ToolButton2->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  Dialogs().ExpectModal("About Tavrel Pelisko Pro", [](TForm& form) {
    // The button is found as the last control of the form. A control added after it would make the
    // cast give null here.
    dynamic_cast<TButton*>(form.Controls(form.ControlCount() - 1))->Click();
  });
  Rozora->About1->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
}

}  // namespace
}  // namespace editortest
