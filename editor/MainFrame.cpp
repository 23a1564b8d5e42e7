// The main window's frame commands: exchange, move, export, import, scanning,
// and the about box.
#include <filesystem>
#include <memory>

#include "editor/ExchangePlace.h"
#include "editor/Main.h"
#include "editor/MoveFrameDlg.h"
#include "editor/core/FrameStore.h"
#include "editor/Preview.h"
#include "platform/graphics/Jpeg.h"
#include "platform/services/Registry.h"
#include "platform/uiservices/Tewlin.h"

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

}  // namespace

TGIFSubImage& TRozora::CurrentProjectFrame() {
  const Integer index = ShownFrame();
  if (index < 0 || index >= Project.FrameCount()) throw EInvalidGraphicOperation("The project has no frame to work on.");
  return *Project.Image()->Images->FrameAt(index);
}

TGIFSubImage& TRozora::CurrentPictureFrame() {
  TGIFSubImage& frame = CurrentProjectFrame();
  if (frame.IsEmptyFrame()) throw EInvalidGraphicOperation("The current frame has no picture.");
  return frame;
}

void TRozora::Exchange1Click(TPersistent*) {
  if (ExchangePlaceForm->ShowModal() != mrOk) return;
  const Integer count = Project.FrameCount();
  Integer a = 0, b = 0;
  if (!ReadFrameNumbers(*ExchangePlaceForm->FirstFrameEdit, "First", *ExchangePlaceForm->SecondFrameEdit, "Second",
                        count, a, b))
    return;
  Project.ExchangeFrames(a - 1, b - 1);
}

void TRozora::Moveframe1Click(TPersistent*) {
  if (MoveFrameForm->ShowModal() != mrOk) return;
  const Integer count = Project.FrameCount();
  Integer c = 0, n = 0;
  if (!ReadFrameNumbers(*MoveFrameForm->CurrentEdit, "Current", *MoveFrameForm->NewEdit, "New", count, c, n))
    return;
  Project.MoveFrame(c - 1, n - 1);
}

void TRozora::Export1Click(TPersistent*) {
  if (!ExportDialog1->Execute()) return;
  TGIFSubImage& frame = CurrentPictureFrame();
  TBitmap* bitmap = frame.RenderedBitmap();
  if (!bitmap) throw EInvalidGraphicOperation("The current frame has no picture.");
  const std::string name = ExportDialog1->FileName;
  const std::string ext = UpperCase(ExtractFileExt(name));
  if (ext == ".GIF") {
    TGIFImage gif;
    gif.Assign(bitmap);
    // The frame's transparent pixels stay transparent in the file.
    const TPixelMask transparent = TransparentPixels(frame);
    if (transparent.Any()) StoreFramePicture(gif, 0, *bitmap, &transparent);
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
  // The picture replaces the frame's own, so an empty frame takes one too.
  CurrentProjectFrame();
  TPicture picture;
  picture.LoadFromFile(ImportDialog1->FileName);
  TGIFImage loaded;
  loaded.Assign(picture.Graphic());
  TGIFSubImage* frame = loaded.Images->Count() > 0 ? loaded.Images->FrameAt(0) : nullptr;
  TBitmap* first = frame ? frame->RenderedBitmap() : nullptr;
  if (!first) throw EInvalidGraphicOperation("The picture \"" + ImportDialog1->FileName + "\" has no frame to import.");
  // The picture is opaque but where it brings transparency of its own.
  const TPixelMask transparent = TransparentPixels(*frame);
  Project.StoreFrame(ShownFrame(), *first, &transparent);
}

std::string TRozora::ScannerDevice() const {
  TRegIniFile settings(kSettingsKey);
  return settings.ReadString(kOptionSection, "Scanner", "");
}

Byte TRozora::ScanPage(TForm* owner, const std::string& directory) {
  std::unique_ptr<TCursorOverride> busy;
  const auto searching = [&](bool on) {
    busy.reset();
    if (on) busy = std::make_unique<TCursorOverride>(crHourGlass);
    StatusBar->Panels(0)->SetText(on ? "Looking for a scanner..." : "");
    StatusBar->Repaint();
  };
  return TewlinScan(owner, directory, ScannerDevice(), searching);
}

void TRozora::ScanButtonClick(TPersistent*) {
  // A scan that has no frame to go into is refused before the scanner runs.
  CurrentProjectFrame();
  if (ScanPage(this, StartDir) == 1) LoadScannedFrame();
}

void TRozora::LoadScannedFrame() {
  CurrentProjectFrame();
  TBitmap bitmap;
  bitmap.LoadFromFile((std::filesystem::path(StartDir) / kScanFileName).string());
  const TPixelMask opaque;
  Project.StoreFrame(ShownFrame(), bitmap, &opaque);
}

void TRozora::AboutClick(TPersistent*) {
  TAboutFacts facts;
  facts.Program = "Tavrel Pelisko Pro";
  facts.Version = "1.0";
  facts.HomePage = HomePageAddress();
  facts.Contact = ContactAddress();
  TewlinAbout(this, facts);
}
