#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

// The system's dialogs, through Qt.
class TQtDialogService : public TDialogService {
public:
  int MessageBox(const std::string& text, const std::string& caption, int flags) override {
    QMessageBox box(QApplication::activeWindow());
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QString::fromStdString(caption));
    switch (flags & 0xF0) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    struct Choice {
      QMessageBox::StandardButton Button;
      int Answer;
    };
    std::vector<Choice> choices;
    switch (flags & 0x0F) {
      case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
      case MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
      case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
      default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& choice : choices) buttons |= choice.Button;
    box.setStandardButtons(buttons);
    box.setDefaultButton(choices.front().Button);
    const int result = box.exec();
    for (const Choice& choice : choices)
      if (result == choice.Button) return choice.Answer;
    // Closing the box without a button is its cancel (or its only button).
    return choices.size() == 1 ? IDOK : (flags & 0x0F) == MB_YESNO ? IDNO : IDCANCEL;
  }

  bool SelectDirectory(const std::string& caption, const std::string& root,
                       std::string& directory) override {
    const QString start = root.empty()
                              ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                              : QString::fromStdString(root);
    const QString chosen = QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), QString::fromStdString(caption), start);
    directory = chosen.toStdString();
    return !directory.empty();
  }
};

std::unique_ptr<TDialogService>& Installed() {
  static std::unique_ptr<TDialogService> service;
  return service;
}

}  // namespace

TDialogService& Dialogs() {
  static TQtDialogService qtDialogs;
  const auto& installed = Installed();
  return installed ? *installed : static_cast<TDialogService&>(qtDialogs);
}

std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service) {
  std::swap(Installed(), service);
  return service;
}

bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory) {
  return Dialogs().SelectDirectory(caption, root, directory);
}
