// The AVI file opened through Open: converted into a GIF project beside it
// (replacing a GIF file of that name) and playing in the preview.
#include <memory>
#include <string>

#include "editor/Main.h"
#include "editor/Preview.h"
#include "editor/screenshot/Scenes.h"
#include "platform/ui/Dialogs.h"

namespace {

// Chooses the video in the open dialog and agrees to replace the GIF file;
// every other message is printed and answered as the screenshot program does.
class TOpenVideoDialogs : public TDialogService {
public:
  explicit TOpenVideoDialogs(std::string video) : video_(std::move(video)) {}
  // The service that answers the rest.
  std::unique_ptr<TDialogService> before_;
  int MessageBox(const std::string& text, const std::string& caption, int flags) override {
    if (text == "File exist. Overwrite") return IDOK;
    return before_->MessageBox(text, caption, flags);
  }
  int MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons) override {
    return before_->MessageDlg(text, type, buttons);
  }
  bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory) override {
    return before_->SelectDirectory(caption, root, directory);
  }
  bool FileDialog(const TFileDialogRequest&, std::string& fileName, int&) override {
    fileName = video_;
    return true;
  }
  bool FontDialog(TFont& font) override { return before_->FontDialog(font); }
  void ShowModal(TForm& form) override { before_->ShowModal(form); }
  bool ColorDialog(int& color, bool fullOpen) override { return before_->ColorDialog(color, fullOpen); }

private:
  std::string video_;
};

void Drive(const std::string& file) {
  auto dialogs = std::make_unique<TOpenVideoDialogs>(file);
  TOpenVideoDialogs& installed = *dialogs;
  installed.before_ = SetDialogService(std::move(dialogs));
  Rozora->OpenButton->Click();
  GifPreview->RunGif->Click();
}

const TSceneRegistration registration("avi", &Drive);

}  // namespace
