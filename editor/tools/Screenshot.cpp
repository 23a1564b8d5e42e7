// Starts the editor with a file as its command line, presses Run in the
// preview, lets the animation play and saves pictures of the main window:
//   pelisko-screenshot FILE OUT.png [MILLISECONDS [OUT2.png]]
// A second picture, when asked for, is taken the same time later again.
// Messages the editor shows are answered with their default button and
// printed, so that the tool never waits for a user.
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/Main.h"
#include "editor/Preview.h"
#include "editor/Startup.h"
#include "platform/ui/Dialogs.h"

namespace {

// Answers every dialog at once: OK, No or Cancel, and a cancelled modal form.
class TBatchDialogs : public TDialogService {
public:
  int MessageBox(const std::string& text, const std::string& caption, int flags) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return (flags & 0x0F) == MB_OK ? IDOK : (flags & 0x0F) == MB_YESNO ? IDNO : IDCANCEL;
  }
  int MessageDlg(const std::string& text, TMsgDlgType, const TMsgDlgButtons& buttons) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (buttons.count(mbNo)) return mrNo;
    return buttons.count(mbIgnore) ? mrIgnore : mrCancel;
  }
  bool SelectDirectory(const std::string&, const std::string&, std::string&) override { return false; }
  bool FileDialog(const TFileDialogRequest&, std::string&) override { return false; }
  void ShowModal(TForm& form) override { form.EndModal(mrCancel); }
};

bool Save(const std::string& path) {
  // The window with its frame: the title bar that a window manager draws.
  const QRect frame = Rozora->Widget()->frameGeometry();
  const QImage shot =
      QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
  return !shot.isNull() && shot.save(QString::fromStdString(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FILE OUT.png [MILLISECONDS [OUT2.png]]\n", argv[0]);
    return 2;
  }
  const std::string out = argv[2];
  const int wait = argc > 3 ? std::max(std::atoi(argv[3]), 0) : 2000;
  const std::string second = argc > 4 ? argv[4] : "";
  TApplication application;
  SetDialogService(std::make_unique<TBatchDialogs>());
  application.SetCommandLine({argv[0], argv[1]});
  CreateEditorWindows(application);
  Rozora->Show();
  bool saved = true;
  QTimer::singleShot(0, [] { GifPreview->RunGif->Click(); });
  QTimer::singleShot(wait, [&] { saved = Save(out) && saved; });
  QTimer::singleShot(2 * wait, [&] {
    if (!second.empty()) saved = Save(second) && saved;
    GifPreview->StopGif->Click();
    Rozora->Close();
  });
  application.Run();
  return saved ? 0 : 1;
}
