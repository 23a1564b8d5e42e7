// Starts the editor with a file as its command line, drives its windows to a
// scene (by default "play": Run pressed in the preview), lets it run and
// saves pictures of the main window:
//   pelisko-screenshot [--scene NAME] FILE OUT.png [MILLISECONDS [OUT2.png]]
// A second picture, when asked for, is taken the same time later again.
// Messages the editor shows are answered with their default button and
// printed, so that the tool never waits for a user.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "editor/Main.h"
#include "editor/Preview.h"
#include "editor/Startup.h"
#include "editor/screenshot/Scenes.h"
#include "platform/rtl/Memory.h"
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
  bool FileDialog(const TFileDialogRequest&, std::string&, int&) override { return false; }
  bool FontDialog(TFont&) override { return false; }
  void ShowModal(TForm& form) override {
    if (auto script = std::exchange(ModalScript, {})) {
      form.Show();
      script(form);
    }
    if (form.Modal()) form.EndModal(mrCancel);
  }
  std::function<void(TForm&)> ModalScript;
  bool ColorDialog(int&, bool) override { return false; }
};

TBatchDialogs* BatchDialogs = nullptr;

bool Save(const std::string& path) {
  // The window with its frame: the title bar that a window manager draws.
  const QRect frame = Rozora->Widget()->frameGeometry();
  const QImage shot =
      QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
  return !shot.isNull() && shot.save(QString::fromStdString(path));
}

void Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--scene NAME] FILE OUT.png [MILLISECONDS [OUT2.png]]\nscenes:", program);
  for (const auto& [name, scene] : Scenes()) std::fprintf(stderr, " %s", name.c_str());
  std::fprintf(stderr, "\n");
}

}  // namespace

std::map<std::string, TSceneFunction>& Scenes() {
  static std::map<std::string, TSceneFunction> scenes;
  return scenes;
}

void SceneAnswerModal(std::function<void(TForm& form)> script) {
  if (BatchDialogs) BatchDialogs->ModalScript = std::move(script);
}

void SceneShowForm(TForm& form) {
  form.Show();
  form.SetBounds(Rozora->Left() + 60, Rozora->Top() + 90, form.Width(), form.Height());
  form.BringToFront();
  SceneWait(200);
}

void SceneWait(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

int main(int argc, char** argv) {
  // As the editor runs.
  KeepFreedMemoryForReuse();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string sceneName = "play";
  if (args.size() >= 2 && args[0] == "--scene") {
    sceneName = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  const auto scene = Scenes().find(sceneName);
  if (args.size() < 2 || scene == Scenes().end()) {
    Usage(argv[0]);
    return 2;
  }
  const std::string file = args[0];
  const std::string out = args[1];
  const int wait = args.size() > 2 ? std::max(std::atoi(args[2].c_str()), 0) : 2000;
  const std::string second = args.size() > 3 ? args[3] : "";
  TApplication application;
  auto dialogs = std::make_unique<TBatchDialogs>();
  BatchDialogs = dialogs.get();
  SetDialogService(std::move(dialogs));
  application.SetCommandLine({argv[0], file});
  CreateEditorWindows(application);
  Rozora->Show();
  bool saved = true;
  // The pictures are timed from the end of the scene, however long it takes.
  QTimer::singleShot(0, [&] {
    scene->second(file);
    QTimer::singleShot(wait, [&] { saved = Save(out) && saved; });
    QTimer::singleShot(2 * wait, [&] {
      if (!second.empty()) saved = Save(second) && saved;
      GifPreview->StopGif->Click();
      Rozora->Close();
    });
  });
  application.Run();
  return saved ? 0 : 1;
}
