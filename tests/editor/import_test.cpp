// The import wizard on a project of frames A, B, C: its entries and
// thumbnails, the selected frame at real size, adding a file, deleting, the
// keys of the list, reordering by drag and drop, scanning through SANE's
// test device, its refilling when the project changes elsewhere, and the
// start-up choice that opens it.
#include <QApplication>
#include <QKeyEvent>

#include <filesystem>

#include "editor/MapDlg.h"
#include "editor_support.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "platform/uiservices/Tewlin.h"
#include "SharedData.h"

namespace editortest {
namespace {

// Frames A, B and C: red 10 pixels square, green 12, blue 14, each 50 ms.
const TColor kColours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
void MakeFrames(const std::string& path, Integer count) {
  TGIFImage image;
  for (Integer i = 0; i < count; ++i) {
    TBitmap frame;
    frame.SetPixelFormat(pf24bit);
    frame.SetSize(10 + 2 * i, 10 + 2 * i);
    frame.Canvas()->Brush()->SetColor(kColours[i]);
    frame.Canvas()->FillRect({0, 0, frame.Width(), frame.Height()});
    TGIFSubImage* added = image.Images->FrameAt(image.AppendFrame(&frame));
    auto control = std::make_unique<TGIFGraphicControlExtension>(added);
    control->StoreDelay(5);
    added->ExtensionList->Add(std::move(control));
  }
  image.SaveToFile(path);
}

class ImportWizardTest : public EditorTest {
protected:
  void Open(Integer frames) {
    const std::string path = Work() + "/frames.gif";
    MakeFrames(path, frames);
    StartAndShow({path});
    Rozora->MapofGIF1->Click();
    ASSERT_NE(MapForm, nullptr);
  }
  static TListBox& List() { return *MapForm->ImagePicker; }
  static std::vector<std::string> Entries() {
    std::vector<std::string> entries;
    for (Integer i = 0; i < List().Count(); ++i) entries.push_back(List().Items(i));
    return entries;
  }
  // The frames of an image by their widths: 10 for A, 12 for B, 14 for C,
  // anything else for '?'.
  static std::string Order(TGIFImage& image) {
    std::string order;
    for (Integer i = 0; i < image.Images->GetCount(); ++i) {
      const Integer width = image.Images->FrameAt(i)->Width();
      order += width >= 10 && width <= 14 && width % 2 == 0 ? static_cast<char>('A' + (width - 10) / 2) : '?';
    }
    return order;
  }
  static void Press(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(List().Widget(), &press);
  }
  // The colour in the middle of the thumbnail drawn for entry index.
  static TColor ShownThumbnail(Integer index) {
    return MapForm->Thumbnail(index)->Canvas()->Pixels(10, 10);
  }
};

TEST_F(ImportWizardTest, TheListShowsEveryFrameWithItsThumbnailAndSelectsTheSecond) {
  Open(3);
  EXPECT_EQ(MapForm->Caption(), "Import Wizard");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Frame 1", "Frame 2", "Frame 3"}));
  EXPECT_EQ(List().ItemIndex(), 1);
  EXPECT_EQ(MapForm->ImageView->Picture()->Graphic(), nullptr) << "the first selection shows nothing yet";
  for (Integer i = 0; i < 3; ++i) {
    TBitmap* thumbnail = MapForm->Thumbnail(i);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->Width(), 20);
    EXPECT_EQ(thumbnail->Height(), 20);
    EXPECT_EQ(ShownThumbnail(i), kColours[i]) << "the frame stretched over it";
    EXPECT_EQ(thumbnail->Canvas()->Pixels(19, 19), kColours[i]);
  }
  // Painting again and again keeps the same thumbnails.
  TBitmap* first = MapForm->Thumbnail(0);
  for (int i = 0; i < 3; ++i) List().Update();
  EXPECT_EQ(MapForm->Thumbnail(0), first);
  // A click on an entry shows its frame at its real size.
  List().SetItemIndex(2);
  MapForm->ImagePickerClick(&List());
  EXPECT_EQ(MapForm->ImageView->Width(), 14);
  EXPECT_EQ(MapForm->ImageView->Height(), 14);
  EXPECT_EQ(MapForm->ImageView->Picture()->Bitmap()->Canvas()->Pixels(7, 7), kColours[2]);
  // The main window's command shows the one window again.
  TMapForm* shown = MapForm;
  Rozora->ImportButton->Click();
  EXPECT_EQ(MapForm, shown);
}

TEST_F(ImportWizardTest, AOneFrameProjectSelectsNothingAndRefusesToDeleteItsFrame) {
  Open(1);
  EXPECT_EQ(List().ItemIndex(), -1);
  Dialogs().ExpectMessage("Can not delete frame. Frame count=1.", IDOK, "Error!", MB_OK | MB_ICONINFORMATION);
  MapForm->DelButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Rozora->Project.Image()->Images->GetCount(), 1);
}

TEST_F(ImportWizardTest, DeleteAsksAndTakesTheSelectedFrameFromProjectAndPreview) {
  Open(3);
  GifPreview->NextFrameButton->Click();
  GifPreview->NextFrameButton->Click();
  ASSERT_EQ(GifPreview->CurrentFrame, 2);
  // Without a selection nothing is asked.
  List().SetItemIndex(-1);
  Dialogs().ExpectMessage("List index out of bounds (-1)", IDOK);
  MapForm->DelButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  List().SetItemIndex(0);
  Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDCANCEL, "Warning",
                          MB_OKCANCEL | MB_ICONINFORMATION);
  MapForm->DelButton->Click();
  EXPECT_EQ(Order(*Rozora->Project.Image()), "ABC");
  Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK);
  MapForm->DelButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Frame 1", "Frame 2"}));
  EXPECT_EQ(ShownThumbnail(0), kColours[1]);
  EXPECT_EQ(Order(*Rozora->Project.Image()), "BC");
  EXPECT_EQ(Order(*GifPreview->PreviewCopy()), "BC");
  EXPECT_EQ(GifPreview->FrameList->Items().Count(), 2);
  // The preview shows what now stands at its frame, clamped to the count.
  EXPECT_EQ(GifPreview->CurrentFrame, 1);
  EXPECT_EQ(Rozora->StatusBar->Panels(1)->Text(), FrameCounterText(1, 2));
  EXPECT_EQ(GifPreview->FrameImage->Picture()->Bitmap()->Width(), 14);
  EXPECT_TRUE(Rozora->Project.Modified());
}

TEST_F(ImportWizardTest, ArrowKeysMoveTheSelectionAndOnlyTheDeleteKeyAsks) {
  Open(3);
  List().Widget()->setFocus();
  Press(Qt::Key_Down);
  EXPECT_EQ(List().ItemIndex(), 2);
  EXPECT_EQ(MapForm->ImageView->Width(), 14) << "the selection shows its frame";
  Press(Qt::Key_Up);
  Press(Qt::Key_Up);
  EXPECT_EQ(List().ItemIndex(), 0);
  EXPECT_EQ(MapForm->ImageView->Width(), 10);
  Press(Qt::Key_Left);
  Press(Qt::Key_Right);
  Press(Qt::Key_End);
  Press(Qt::Key_Home);
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Rozora->Project.Image()->Images->GetCount(), 3);
  Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDCANCEL);
  Press(Qt::Key_Delete);
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Rozora->Project.Image()->Images->GetCount(), 3);
  Dialogs().ExpectMessage("Are you sure that you want delete this frame?", IDOK);
  Press(Qt::Key_Delete);
  EXPECT_EQ(Order(*Rozora->Project.Image()), "BC");
}

TEST_F(ImportWizardTest, DraggingTheFirstEntryOntoTheThirdMovesItThere) {
  Open(3);
  List().DragEntry(0, 2);
  EXPECT_EQ(Order(*Rozora->Project.Image()), "BCA");
  EXPECT_EQ(Order(*GifPreview->PreviewCopy()), "BCA");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Frame 1", "Frame 2", "Frame 3"}));
  // The thumbnails went with their frames, and the selection shows the
  // frame now at its place.
  EXPECT_EQ(ShownThumbnail(0), kColours[1]);
  EXPECT_EQ(ShownThumbnail(2), kColours[0]);
  EXPECT_EQ(List().ItemIndex(), 0);
  EXPECT_EQ(MapForm->ImageView->Width(), 12);
  // The frame keeps its timing where it went.
  EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(2)->ControlExtension->QueryDelay(), 5);
  // A drop below the last entry changes nothing and says nothing.
  List().DragEntry(0, 3);
  EXPECT_EQ(Order(*Rozora->Project.Image()), "BCA");
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(List().DropTarget(), -1);
  // Dragging back: the last onto the first.
  List().DragEntry(2, 0);
  EXPECT_EQ(Order(*Rozora->Project.Image()), "ABC");
}

TEST_F(ImportWizardTest, AddAppendsTheComposedFirstFrameOfAGifFile) {
  if (LoopingAnimation().empty()) GTEST_SKIP() << kNoStandIn;
  Open(2);
  Dialogs().ExpectFileDialog("", TFileDialogKind::OpenPicture);
  MapForm->InsertButton->Click();
  EXPECT_EQ(Rozora->Project.Image()->Images->GetCount(), 2) << "a cancelled dialog adds nothing";
  Dialogs().ExpectFileDialog(LoopingAnimation());
  MapForm->InsertButton->Click();
  ASSERT_EQ(Rozora->Project.Image()->Images->GetCount(), 3);
  TGIFImage peer;
  peer.LoadFromFile(LoopingAnimation());
  ASSERT_GT(peer.Images->GetCount(), 1);
  TGIFSubImage* added = Rozora->Project.Image()->Images->FrameAt(2);
  EXPECT_EQ(added->Width(), peer.Width()) << "the whole image's size";
  EXPECT_EQ(added->Height(), peer.Height());
  TBitmap* composed = peer.CompositeBitmap();
  TBitmap* picture = added->RenderedBitmap();
  for (Integer y = 1; y < peer.Height(); y += 7)
    for (Integer x = 1; x < peer.Width(); x += 7)
      EXPECT_EQ(picture->Canvas()->Pixels(x, y), composed->Canvas()->Pixels(x, y)) << x << "," << y;
  EXPECT_EQ(Entries().size(), 3u);
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->GetCount(), 3);
  EXPECT_EQ(GifPreview->FrameList->Items().Count(), 3);
  // A file that is no picture leaves the project as it was.
  WriteFile(Work() + "/broken.gif", "GIF89a");
  Dialogs().ExpectFileDialog(Work() + "/broken.gif");
  Dialogs().ExpectMessage("", IDOK);
  MapForm->InsertButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Rozora->Project.Image()->Images->GetCount(), 3);
  EXPECT_EQ(Entries().size(), 3u);
}

TEST_F(ImportWizardTest, TheListFollowsTheProjectAndIsEmptyWithoutOne) {
  Open(3);
  List().SetItemIndex(1);
  MapForm->ImagePickerClick(&List());
  // A frame deleted elsewhere, as a frame command deletes it.
  Rozora->Project.DeleteFrames({0});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Frame 1", "Frame 2"}));
  EXPECT_EQ(ShownThumbnail(0), kColours[1]);
  EXPECT_EQ(List().ItemIndex(), 1) << "the selected place stays";
  EXPECT_EQ(MapForm->ImageView->Width(), 14) << "and shows the frame now there";
  Rozora->CloseProject();
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(MapForm->Thumbnail(0), nullptr);
  EXPECT_EQ(MapForm->ImageView->Picture()->Graphic(), nullptr);
  // Without a project the commands do nothing and ask nothing.
  for (TSpeedButton* button : {MapForm->DelButton, MapForm->InsertButton, MapForm->ScanButton,
                               MapForm->CreateScanButton})
    button->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  List().Update();
  MapForm->CloseBtn->Click();
  Application->ProcessMessages();
  EXPECT_EQ(MapForm, nullptr);
  Rozora->CloseProject();  // heard by no freed window
}

TEST_F(ImportWizardTest, TheStartUpChoiceOpensTheWizardOnTheProjectItCreates) {
  Start();
  Dialogs().ExpectModal("Tavrel Pelisko", [](TForm&) { OpenWizForm->ImportBtn->Click(); });
  Dialogs().ExpectModal("Create GIF", [](TForm&) {
    CreateGIFForm->FrameCountEdit->SetText("3");
    CreateGIFForm->OkButton->Click();
  });
  Rozora->Show();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  ASSERT_NE(MapForm, nullptr);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Frame 1", "Frame 2", "Frame 3"}));
  EXPECT_EQ(List().ItemIndex(), 1);
}

TEST_F(ImportWizardTest, TheStartUpChoiceWithCreateCancelledOpensNoWizard) {
  Start();
  Dialogs().ExpectModal("Tavrel Pelisko", [](TForm&) { OpenWizForm->ImportBtn->Click(); });
  Dialogs().ExpectModal("Create GIF", [](TForm&) { CreateGIFForm->CancelButton->Click(); });
  Rozora->Show();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Rozora->Project.Image(), nullptr);
  EXPECT_EQ(MapForm, nullptr);
}

// Scanning into the selected frame and as a new frame.
class ImportScanTest : public ImportWizardTest {
protected:
  SaneTestDevice Sane;
};

TEST_F(ImportScanTest, AScanGoesIntoTheSelectedFrameKeepingItsTiming) {
  Open(3);
  List().SetItemIndex(2);
  MapForm->ImagePickerClick(&List());
  MapForm->ScanButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  TGIFSubImage* scanned = Rozora->Project.Image()->Images->FrameAt(2);
  EXPECT_EQ(scanned->Width(), 157);
  EXPECT_EQ(scanned->Height(), 196);
  EXPECT_EQ(scanned->ControlExtension->QueryDelay(), 5) << "stored through the frame store";
  EXPECT_EQ(Order(*Rozora->Project.Image()), "AB?");
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->FrameAt(2)->Width(), 157);
  // Its entry shows the page; the list is not refilled.
  EXPECT_EQ(Entries().size(), 3u);
  EXPECT_EQ(ShownThumbnail(2), clBlack);
  EXPECT_EQ(List().ItemIndex(), 2);
  EXPECT_EQ(MapForm->ImageView->Width(), 157);
  // No selection: refused before the scanner runs.
  List().SetItemIndex(-1);
  Sane.UseBackends("");
  Dialogs().ExpectMessage("List index out of bounds (-1)", IDOK);
  MapForm->ScanButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u) << "no scanner message came";
}

TEST_F(ImportScanTest, AScanAsANewFrameIsAppendedAndTheSecondEntrySelected) {
  Open(3);
  List().SetItemIndex(0);
  MapForm->CreateScanButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Order(*Rozora->Project.Image()), "ABC?");
  EXPECT_EQ(Rozora->Project.Image()->Images->FrameAt(3)->Width(), 157);
  EXPECT_EQ(Entries().size(), 4u);
  EXPECT_EQ(ShownThumbnail(3), clBlack);
  EXPECT_EQ(List().ItemIndex(), 1);
  EXPECT_EQ(MapForm->ImageView->Width(), 12);
  EXPECT_EQ(GifPreview->PreviewCopy()->Images->GetCount(), 4);
  EXPECT_EQ(GifPreview->FrameList->Items().Count(), 4);
  // A cancelled scan changes nothing and says nothing.
  SetScanProgressObserver([](TForm& progress, Integer) {
    for (Integer i = 0; i < progress.ControlCount(); ++i)
      if (auto* button = dynamic_cast<TButton*>(progress.Controls(i))) button->Click();
  });
  MapForm->CreateScanButton->Click();
  MapForm->ScanButton->Click();
  EXPECT_EQ(Dialogs().Pending(), 0u);
  EXPECT_EQ(Order(*Rozora->Project.Image()), "ABC?");
}

}  // namespace
}  // namespace editortest
