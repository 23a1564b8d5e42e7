// The editor's services: each asks the installed ones, or the defaults.
#include "editor/EditorServices.h"

#include <utility>

#include "gif/GIFImage.h"

namespace {

// Borrowed, not owned: whoever installs the services must remove them before they are destroyed.
TEditorServices* installed = nullptr;

TEditorServices& Services() {
  // Made at the first call and kept from then on. It gives the base class's empty answers, so the
  // functions below call through without a null test.
  static TEditorServices none;
  return installed ? *installed : none;
}

}  // namespace

// Defined here because destroying the unique_ptr parameter needs the complete TGIFImage, which the
// header only declares. The image handed over is freed, not kept.
void TEditorServices::ReplaceWith(std::unique_ptr<TGIFImage>, const std::string&, const std::string&) {}

void InstallEditorServices(TEditorServices& services) { installed = &services; }

// Compares addresses, so an owner that leaves late does not unseat its successor: after installing
// A, then B, removing A leaves B in place.
void RemoveEditorServices(const TEditorServices& services) {
  if (installed == &services) installed = nullptr;
}

TImageList* EditorImages() { return Services().Images(); }
std::string EditorStartDir() { return Services().StartFolder(); }
std::string EditorScannerDevice() { return Services().Scanner(); }
int EditorScan(TForm* owner, const std::string& directory) { return Services().Scan(owner, directory); }
TToolKind EditorDrawingTool() { return Services().Tool(); }
void EditorPressCursorTool() { Services().PressCursorTool(); }
void EditorEnableDrawingTools(bool on) { Services().EnableDrawing(on); }
void EditorEnableUndo(bool on) { Services().EnableUndo(on); }
void EditorEnableRedo(bool on) { Services().EnableRedo(on); }
void EditorShowStatus(const std::string& text) { Services().ShowStatus(text); }
std::string EditorStatus() { return Services().Status(); }
void EditorShowFrameCounter(Integer index, Integer count) { Services().ShowCounter(index, count); }
void EditorShowMessage(const std::string& text) { Services().ShowMessage(text); }
void EditorResetProgress() { Services().ResetProgress(); }
void EditorConnectShownCopy(TGIFImage& copy) { Services().ConnectCopy(copy); }
bool EditorShowFrameEditor() { return Services().ShowFrameEditor(); }

void EditorOpenFrameEditor(TBitmap& picture, Integer index, const TPixelMask& transparent) {
  Services().OpenFrameEditor(picture, index, transparent);
}

bool EditorConfirmReplace(bool evenUnchanged) { return Services().ConfirmReplace(evenUnchanged); }

void EditorReplaceProject(std::unique_ptr<TGIFImage> image, const std::string& fileName, const std::string& caption) {
  // The image is handed on by move; whichever implementation answers then owns it.
  Services().ReplaceWith(std::move(image), fileName, caption);
}

void EditorRunStartupCommand(TStartupCommand command, TPersistent* sender) {
  Services().RunStartupCommand(command, sender);
}
