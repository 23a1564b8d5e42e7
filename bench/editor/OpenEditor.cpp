// pelisko-open [--check | --time] [FILE]: the editor started as the program
// starts, with FILE (when given) on its command line, ended as soon as its
// main window has been drawn once with the preview showing the first frame,
// and closed as Exit closes it (No to "Save changes?"). The benchmark times
// it with a file and without one: the difference is the editor's opening of
// the file. With --check it prints afterwards what the preview shows, as
//   frames N shown WIDTH HEIGHT rgb HASH
// (HASH: 64-bit FNV-1a of the still picture's pixels, red, green and blue,
// rows top-down, in hexadecimal). With --time it prints
//   shown after SECONDS
// the time from the main window's first show (where the file is opened) to
// the end of that first drawing: the program's loading, the making of the
// windows and the closing, which take the same with a file and without one,
// are left out. A dialog, which would wait for a user,
// ends the run at once with status 1: the editor is to run in a home whose
// settings turn the start-up choice off.
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/Main.h"
#include "editor/Preview.h"
#include "editor/Startup.h"
#include "gif/DIB.h"
#include "platform/rtl/Memory.h"
#include "platform/ui/Dialogs.h"

namespace {

[[noreturn]] void DialogCameUp(const std::string& what) {
  std::fprintf(stderr, "pelisko-open: a dialog came up: %s\n", what.c_str());
  std::_Exit(1);
}

class TNoDialogs : public TDialogService {
public:
  int MessageBox(const std::string& text, const std::string& caption, int) override {
    DialogCameUp(caption + ": " + text);
  }
  // The question of the closing, answered as a user who only looked.
  int MessageDlg(const std::string& text, TMsgDlgType, const TMsgDlgButtons&) override {
    if (text != "Save changes?") DialogCameUp(text);
    return mrNo;
  }
  bool SelectDirectory(const std::string& caption, const std::string&, std::string&) override {
    DialogCameUp(caption);
  }
  bool FileDialog(const TFileDialogRequest&, std::string&, int&) override { DialogCameUp("file dialog"); }
  bool FontDialog(TFont&) override { DialogCameUp("font dialog"); }
  void ShowModal(TForm& form) override { DialogCameUp(form.Caption()); }
  bool ColorDialog(int&, bool) override { DialogCameUp("colour dialog"); }
};

void ReportShown() {
  TBitmap shown;
  shown.Assign(GifPreview->FrameImage->Picture()->Bitmap());
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto add = [&hash](Byte byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  if (!shown.Empty()) {
    TDIBReader reader(shown, pf24bit);
    for (Integer y = 0; y < shown.Height(); ++y) {
      const Byte* bgr = static_cast<const Byte*>(reader.RowAddress(y));
      for (Integer x = 0; x < shown.Width(); ++x, bgr += 3) {
        add(bgr[2]);
        add(bgr[1]);
        add(bgr[0]);
      }
    }
  }
  std::printf("frames %d shown %d %d rgb %016" PRIx64 "\n", GifPreview->FrameList->Items().Count(),
              shown.Empty() ? 0 : shown.Width(), shown.Empty() ? 0 : shown.Height(), hash);
}

}  // namespace

int main(int argc, char** argv) {
  // As the editor runs.
  KeepFreedMemoryForReuse();
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool check = !args.empty() && args[0] == "--check";
  const bool time = !args.empty() && args[0] == "--time";
  if (check || time) args.erase(args.begin());
  if (args.size() > 1) {
    std::fprintf(stderr, "usage: %s [--check | --time] [FILE]\n", argv[0]);
    return 2;
  }
  TApplication application;
  SetDialogService(std::make_unique<TNoDialogs>());
  args.insert(args.begin(), argv[0]);
  application.SetCommandLine(args);
  CreateEditorWindows(application);
  // Run shows the main window, whose first show opens the file. The first
  // turn of the message loop draws the preview's still picture, which draws
  // on the turn after it changed; on the second the main window is drawn
  // with the preview inside, and the editor closes as Exit closes it.
  const auto shown = std::chrono::steady_clock::now();
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      Rozora->Widget()->grab();
      if (time)
        std::printf("shown after %.6f\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count());
      if (check) ReportShown();
      Rozora->Close();
    });
  });
  application.Run();
  return 0;
}
