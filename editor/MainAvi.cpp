// The main window's AVI video: converting a video into a GIF project, and
// saving the preview's copy as a video.
#include "editor/Main.h"
#include "editor/Preview.h"
#include "editor/avi/AviVideo.h"

void TRozora::RunAviOperation(const std::function<void()>& operation) {
  if (aviRunning_) throw EAbort("");
  // The message loop runs between frames: nothing may replace, close or
  // change the project or the preview's copy meanwhile, and a request to
  // close the editor waits until the operation has ended.
  struct Running {
    TRozora& window;
    TCursorOverride cursor{crAppStart};
    explicit Running(TRozora& w) : window(w) {
      window.aviRunning_ = true;
      window.EnableProjectCommands(false);
      window.EnableCommandGroup(kReplacingGroup, false);
    }
    ~Running() {
      window.aviRunning_ = false;
      window.EnableCommandGroup(kReplacingGroup, true);
      window.EnableProjectCommands(window.Project.IsOpen());
    }
  } running(*this);
  operation();
}

std::unique_ptr<TGIFImage> TRozora::ConvertAviToGif(const std::string& fileName) {
  std::unique_ptr<TGIFImage> image;
  try {
    RunAviOperation([&] {
      TAviConversionEvents events;
      events.Begin = [this](Integer first, Integer last) {
        ProgressBar->SetMin(0);
        ProgressBar->SetMax(std::max(last, first));
        ProgressBar->SetMin(first);
        ProgressBar->SetPosition(first);
      };
      events.BeforeFrame = [this](Integer position) {
        ProgressBar->SetPosition(position);
        ProgressBar->Repaint();
        Application->ProcessMessages();
      };
      // The frame just converted shows in the preview's still picture.
      events.Converted = [](TBitmap& frame) {
        if (GifPreview) GifPreview->ShowPicture(&frame);
      };
      // Frames that the video's header promises and its data lacks are
      // reported as the project's warnings are: the user may go on with
      // the frames there are or abort.
      events.Warning = [this](TPersistent* sender, Byte severity, const std::string& message) {
        ImageWarning(sender, severity, message);
      };
      image = ConvertAviToGifImage(fileName, events);
    });
  } catch (...) {
    // The preview shows the project's current frame again, as before.
    ProgressBar->SetMin(0);
    ProgressBar->SetMax(100);
    ProgressBar->SetPosition(0);
    if (Project.IsOpen() && ShownCopy())
      GifPreview->ShowCurrentFrame();
    else
      GifPreview->ShowPicture(nullptr);
    throw;
  }
  // The bar keeps showing the conversion done, in the range that the
  // images' progress uses.
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(100);
  ProgressBar->SetPosition(100);
  return image;
}

std::string TRozora::ConvertAviProject(const std::string& fileName) {
  const std::string target = ChangeFileExt(fileName, ".gif");
  if (FileExists(target) &&
      Application->MessageBox("File exist. Overwrite", "Attention", MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return "";
  std::unique_ptr<TGIFImage> image;
  try {
    image = ConvertAviToGif(fileName);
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

bool TRozora::CloseIfRequested() {
  if (!closeAfterAvi_) return false;
  closeAfterAvi_ = false;
  Application->Dispatch([this] { Close(); });
  return true;
}

void TRozora::ExportAvi(const std::string& fileName) {
  TGIFImage* copy = ShownCopy();
  if (!copy) throw EInvalidGraphicOperation("There is no image to save");
  // The painter renders frames on its own thread: it stops first.
  copy->HaltPainter();
  try {
    RunAviOperation([&] { ExportGifImageToAvi(*copy, fileName, [] { Application->ProcessMessages(); }); });
  } catch (...) {
    GifPreview->RepaintCopy();
    CloseIfRequested();
    throw;
  }
  GifPreview->RepaintCopy();
  CloseIfRequested();
}
