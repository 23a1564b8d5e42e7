// The AVI conversion and export of the main window.
#include "editor/AviOperations.h"

#include <algorithm>
#include <utility>

#include "editor/Preview.h"
#include "editor/avi/AviVideo.h"
#include "editor/core/Project.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

TAviOperations::TAviOperations(TProgressBar& progress, THooks hooks) : progress_(progress), hooks_(std::move(hooks)) {}

bool TAviOperations::DeferClose() {
  if (!running_) return false;
  closeAfter_ = true;
  return true;
}

void TAviOperations::Run(const std::function<void()>& operation) {
  if (running_) throw EAbort("");
  // The message loop runs between frames: nothing may replace, close or
  // change the project or the preview's copy meanwhile, and a request to
  // close the editor waits until the operation has ended.
  struct Running {
    TAviOperations& avi;
    TCursorOverride cursor{crAppStart};
    explicit Running(TAviOperations& a) : avi(a) {
      avi.running_ = true;
      avi.hooks_.Running(true);
    }
    ~Running() {
      avi.running_ = false;
      avi.hooks_.Running(false);
    }
  } running(*this);
  operation();
}

std::unique_ptr<TGIFImage> TAviOperations::ConvertToGif(const std::string& fileName) {
  std::unique_ptr<TGIFImage> image;
  try {
    Run([&] {
      TAviConversionEvents events;
      events.Begin = [this](Integer first, Integer last) {
        progress_.SetMin(0);
        progress_.SetMax(std::max(last, first));
        progress_.SetMin(first);
        progress_.SetPosition(first);
      };
      events.BeforeFrame = [this](Integer position) {
        progress_.SetPosition(position);
        progress_.Repaint();
        Application->ProcessMessages();
      };
      // The frame just converted shows in the preview's still picture.
      events.Converted = [](TBitmap& frame) {
        if (GifPreview) GifPreview->ShowPicture(&frame);
      };
      events.Warning = hooks_.Warning;
      image = ConvertAviToGifImage(fileName, events);
    });
  } catch (...) {
    // The preview shows the project's current frame again, as before.
    progress_.SetMin(0);
    progress_.SetMax(100);
    progress_.SetPosition(0);
    const TProject* project = EditorProject();
    if (project && project->IsOpen() && project->View() && project->View()->ShownCopy())
      GifPreview->ShowCurrentFrame();
    else
      GifPreview->ShowPicture(nullptr);
    throw;
  }
  // The bar keeps showing the conversion done, in the range that the
  // images' progress uses.
  progress_.SetMin(0);
  progress_.SetMax(100);
  progress_.SetPosition(100);
  return image;
}

std::string TAviOperations::ConvertToGifFile(const std::string& fileName) {
  const std::string target = ChangeFileExt(fileName, ".gif");
  if (FileExists(target) &&
      Application->MessageBox("File exist. Overwrite", "Attention", MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return "";
  std::unique_ptr<TGIFImage> image;
  try {
    image = ConvertToGif(fileName);
  } catch (...) {
    CloseIfRequested();
    throw;
  }
  {
    TCursorOverride wait(crHourGlass);
    image->SaveToFile(target);
  }
  // An editor asked to close meanwhile keeps the converted file and closes.
  if (CloseIfRequested()) return "";
  return target;
}

bool TAviOperations::CloseIfRequested() {
  if (!closeAfter_) return false;
  closeAfter_ = false;
  Application->Dispatch([this] { hooks_.Close(); });
  return true;
}

void TAviOperations::Export(TGIFImage& copy, const std::string& fileName) {
  // The painter renders frames on its own thread: it stops first.
  copy.HaltPainter();
  try {
    Run([&] { ExportGifImageToAvi(copy, fileName, [] { Application->ProcessMessages(); }); });
  } catch (...) {
    GifPreview->RepaintCopy();
    CloseIfRequested();
    throw;
  }
  GifPreview->RepaintCopy();
  CloseIfRequested();
}
