// The main window's services for the other windows.
#include "editor/EditorServices.h"

#include "editor/Main.h"

TImageList* EditorImages() { return Rozora ? Rozora->ImageList1 : nullptr; }
std::string EditorStartDir() { return Rozora ? Rozora->StartDir : std::string(); }
std::string EditorScannerDevice() { return Rozora ? Rozora->ScannerDevice() : std::string(); }
int EditorScan(TForm* owner, const std::string& directory) { return Rozora ? Rozora->ScanPage(owner, directory) : 0; }

void EditorShowStatus(const std::string& text) {
  if (!Rozora) return;
  Rozora->StatusBar->Panels(1)->SetText(text);
  Rozora->StatusBar->Repaint();
}

bool EditorConfirmReplace(bool evenUnchanged) { return Rozora && Rozora->ConfirmProjectReplace(evenUnchanged); }

void EditorReplaceProject(std::unique_ptr<TGIFImage> image, const std::string& fileName, const std::string& caption) {
  if (!Rozora) return;
  const TGIFImage* replacing = image.get();
  Rozora->ReplaceProject(std::move(image), fileName);
  // Only when the project became the new image (no guard refused).
  if (!caption.empty() && Rozora->Project.Image() == replacing) Rozora->SetCaption(caption);
}

void EditorRunStartupCommand(TStartupCommand command, TPersistent* sender) {
  if (!Rozora) return;
  switch (command) {
    case TStartupCommand::Create: return Rozora->CreateButtonClick(sender);
    case TStartupCommand::Open: return Rozora->OpenButtonClick(sender);
    case TStartupCommand::GIFWizard: return Rozora->GIFWizard1Click(sender);
    case TStartupCommand::ImportWizard: return Rozora->ImportWizardAfterCreate(sender);
  }
}
