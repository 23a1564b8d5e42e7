// The main window's frame commands: exchange, move, export, import, scanning,
// and the about box.
#include <filesystem>

#include "editor/ExchangePlace.h"
#include "editor/core/FrameStore.h"
#include "editor/Main.h"
#include "editor/MoveFrameDlg.h"
#include "editor/Preview.h"
#include "editor/core/ProjectEvents.h"
#include "platform/graphics/Jpeg.h"
#include "platform/services/Registry.h"
#include "platform/services/Tewlin.h"

namespace {

void OutsideLimits(const char* which) {
  Application->MessageBox(std::string(which) + " parameter falls outside the limits allowable values.", "Error!",
                          MB_OK | MB_ICONINFORMATION);
}

// Reads two frame numbers from the fields, each within 1 to count; answers
// false (after the first field's message) when one is outside.
bool ReadFrameNumbers(const TEditN& first, const char* firstName, const TEditN& second, const char* secondName,
                      Integer count, Integer& a, Integer& b) {
  a = StrToInt(first.Text());
  if (a < 1 || a > count) {
    OutsideLimits(firstName);
    return false;
  }
  b = StrToInt(second.Text());
  if (b < 1 || b > count) {
    OutsideLimits(secondName);
    return false;
  }
  return true;
}

// After a frame command changed the project: a fresh copy for the preview,
// which shows what now stands at its current frame, and the notification.
void ShowChangedProject(TGIFImage& project) {
  GifPreview->SetCopy(&project);
  GifPreview->ShowCurrentFrame();
  ProjectChanged();
}

}  // namespace

TGIFSubImage& TRozora::CurrentPictureFrame() {
  const Integer index = GifPreview ? GifPreview->CurrentFrame : -1;
  if (!ProjectImage || index < 0 || index >= ProjectImage->Images->Count())
    throw EInvalidGraphicOperation("The project has no frame to work on.");
  TGIFSubImage* frame = ProjectImage->Images->FrameAt(index);
  if (frame->IsEmptyFrame()) throw EInvalidGraphicOperation("The current frame has no picture.");
  return *frame;
}

void TRozora::Exchange1Click(TPersistent*) {
  if (ExchangePlaceForm->ShowModal() != mrOk) return;
  const Integer count = ProjectImage ? ProjectImage->Images->Count() : 0;
  Integer a = 0, b = 0;
  if (!ReadFrameNumbers(*ExchangePlaceForm->FirstFrameEdit, "First", *ExchangePlaceForm->SecondFrameEdit, "Second",
                        count, a, b))
    return;
  // The frame editor must not store into a frame that moved.
  if (!CloseFrameEditor()) return;
  ProjectImage->Images->Exchange(a - 1, b - 1);
  ShowChangedProject(*ProjectImage);
}

void TRozora::Moveframe1Click(TPersistent*) {
  if (MoveFrameForm->ShowModal() != mrOk) return;
  const Integer count = ProjectImage ? ProjectImage->Images->Count() : 0;
  Integer c = 0, n = 0;
  if (!ReadFrameNumbers(*MoveFrameForm->CurrentEdit, "Current", *MoveFrameForm->NewEdit, "New", count, c, n))
    return;
  if (!CloseFrameEditor()) return;
  ProjectImage->Images->Move(c - 1, n - 1);
  ShowChangedProject(*ProjectImage);
}

void TRozora::Export1Click(TPersistent*) {
  if (!ExportDialog1->Execute()) return;
  TBitmap* bitmap = CurrentPictureFrame().RenderedBitmap();
  if (!bitmap) throw EInvalidGraphicOperation("The current frame has no picture.");
  const std::string name = ExportDialog1->FileName;
  const std::string ext = UpperCase(ExtractFileExt(name));
  if (ext == ".GIF") {
    TGIFImage gif;
    gif.Assign(bitmap);
    gif.SaveToFile(name);
  } else if (ext == ".JPG" || ext == ".JPEG") {
    // The export dialog offers ".jpeg" as a JPEG name as much as ".jpg".
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(90);
    jpeg.Assign(bitmap);
    jpeg.SaveToFile(name);
  } else {
    bitmap->SaveToFile(name);
  }
}

void TRozora::Insertfromfile1Click(TPersistent*) {
  if (!ImportDialog1->Execute()) return;
  CurrentPictureFrame();
  TPicture picture;
  picture.LoadFromFile(ImportDialog1->FileName);
  TGIFImage loaded;
  loaded.Assign(picture.Graphic());
  TBitmap* first = loaded.Images->Count() > 0 ? loaded.Images->FrameAt(0)->RenderedBitmap() : nullptr;
  if (!first) throw EInvalidGraphicOperation("The picture \"" + ImportDialog1->FileName + "\" has no frame to import.");
  StoreFramePicture(*ProjectImage, GifPreview->CurrentFrame, *first);
  ShowChangedProject(*ProjectImage);
}

std::string TRozora::ScannerDevice() const {
  TRegIniFile settings(kSettingsKey);
  return settings.ReadString(kOptionSection, "Scanner", "");
}

void TRozora::ScanButtonClick(TPersistent*) {
  // A scan that has no frame to go into is refused before the scanner runs.
  CurrentPictureFrame();
  if (TewlinScan(this, StartDir, ScannerDevice()) == 1) LoadScannedFrame();
}

void TRozora::LoadScannedFrame() {
  CurrentPictureFrame();
  TBitmap bitmap;
  bitmap.LoadFromFile((std::filesystem::path(StartDir) / kScanFileName).string());
  StoreFramePicture(*ProjectImage, GifPreview->CurrentFrame, bitmap);
  ShowChangedProject(*ProjectImage);
}

void TRozora::AboutClick(TPersistent*) {
  TAboutFacts facts;
  facts.Program = "Tavrel Pelisko Pro";
  facts.Version = "1.0";
  facts.HomePage = HomePageAddress();
  facts.Contact = ContactAddress();
  TewlinAbout(this, facts);
}
