/*
 * Answers requests for dialogs through one service object, which is Qt's dialogs until another is
 * installed. The Qt service turns a request into a Qt widget, runs it and turns the outcome back
 * into the class library's results. The starting folder and the default extension are settled
 * outside the service, in Execute, so they hold for a replacement service too. File dialogs share
 * the application's last dialog folder: a successful Execute writes it, and a later one without an
 * InitialDir reads it.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <cstdlib>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Forms.h"

namespace {

// "desc|*.a;*.b|desc|*.c" as Qt's name filters "desc (*.a *.b)".
QStringList NameFilters(const std::string& filter) {
  QStringList filters;
  const QStringList parts = QString::fromStdString(filter).split('|');
  // Parts are taken in pairs, so a description without patterns at the end is dropped:
  // "Text|*.txt|All" gives just "Text (*.txt)". A filter's place in the list is its number less
  // one, which FileDialog relies on.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << parts[i] + " (" + patterns + ")";
  }
  return filters;
}

// A pane beside the file list that shows the picture under the cursor.
void AddPicturePreview(QFileDialog& dialog) {
  // The pane needs a grid layout to join, which Qt's own widget dialog has and a native one does
  // not. The option therefore has to be set before the layout is asked for.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* layout = qobject_cast<QGridLayout*>(dialog.layout());
  if (!layout) return;
  auto* preview = new QLabel(&dialog);
  preview->setFixedSize(160, 160);
  preview->setAlignment(Qt::AlignCenter);
  preview->setFrameShape(QFrame::StyledPanel);
  // The column count is the index one past the last column, so the pane gets a new column and
  // spans the rows already there.
  layout->addWidget(preview, 0, layout->columnCount(), layout->rowCount(), 1);
  // The label is the connection's context and a child of the dialog, so the captured pointer
  // cannot outlive the label.
  QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
    const QPixmap picture(path);
    // A folder or a file that is no readable picture gives a null pixmap, which empties the pane.
    // Otherwise the picture is fitted to the pane: 320 x 160 becomes 160 x 80.
    preview->setPixmap(picture.isNull() ? QPixmap()
                                        : picture.scaled(preview->size(), Qt::KeepAspectRatio));
  });
}

// Ties a button of the class library's set to what Qt needs to make it and to the modal result it
// stands for. An "&" in Text marks the shortcut letter.
struct DlgButton {
  TMsgDlgBtn Button;
  const char* Text;
  QMessageBox::ButtonRole Role;
  int Result;
};

const std::vector<DlgButton>& DlgButtons() {
  static const std::vector<DlgButton> buttons = {
      {mbYes, "&Yes", QMessageBox::YesRole, mrYes},
      {mbNo, "&No", QMessageBox::NoRole, mrNo},
      {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
      {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel},
      {mbAbort, "&Abort", QMessageBox::RejectRole, mrAbort},
      {mbRetry, "&Retry", QMessageBox::AcceptRole, mrRetry},
      {mbIgnore, "&Ignore", QMessageBox::AcceptRole, mrIgnore},
      {mbAll, "&All", QMessageBox::AcceptRole, mrAll},
  };
  return buttons;
}

// The system's dialogs, through Qt.
class TQtDialogService : public TDialogService {
public:
  // flags packs two fields: the low four bits choose the buttons and the next four the icon.
  // MB_YESNO | MB_ICONWARNING is 0x34, which splits into 0x30 for the icon and 0x04 for the
  // buttons.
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
    // One list serves both to build the buttons and to decode the answer. The default case below
    // fills it too, so front() has an element to work on.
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
    // The first choice, OK or Yes, is the one that Enter takes.
    box.setDefaultButton(choices.front().Button);
    const int result = box.exec();
    for (const Choice& choice : choices)
      if (result == choice.Button) return choice.Answer;
    // Closing the box without a button is its cancel (or its only button).
    return choices.size() == 1 ? IDOK : (flags & 0x0F) == MB_YESNO ? IDNO : IDCANCEL;
  }

  // These buttons carry their own texts and roles, so the value of exec does not tell them apart.
  // The widgets are kept beside their results instead, and the clicked one is looked up by its
  // address.
  int MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons) override {
    QMessageBox box(QApplication::activeWindow());
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QString::fromStdString(MessageDlgCaption(type)));
    switch (type) {
      case mtWarning: box.setIcon(QMessageBox::Warning); break;
      case mtError: box.setIcon(QMessageBox::Critical); break;
      case mtInformation: box.setIcon(QMessageBox::Information); break;
      case mtConfirmation: box.setIcon(QMessageBox::Question); break;
      case mtCustom: break;
    }
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (const DlgButton& button : DlgButtons())
      if (buttons.count(button.Button))
        made.emplace_back(box.addButton(QString::fromLatin1(button.Text), button.Role), button.Result);
    // An empty set, or one without a known button, still gets an OK button, so the user has
    // something to answer with.
    if (made.empty()) made.emplace_back(box.addButton(QMessageBox::Ok), mrOk);
    box.exec();
    for (const auto& [widget, result] : made)
      if (box.clickedButton() == widget) return result;
    // Reached when the clicked button is none of those made. It counts as Cancel if the caller
    // offered Cancel, else as no answer.
    return buttons.count(mbCancel) ? mrCancel : mrNone;
  }

  bool FileDialog(const TFileDialogRequest& request, std::string& fileName, int& filterIndex) override {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.Title),
                       QString::fromStdString(request.InitialDir));
    const QStringList filters = NameFilters(request.Filter);
    dialog.setNameFilters(filters);
    // The request counts filters from 1 and the list from 0. A number outside the list leaves Qt's
    // own first selection in place.
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
      dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    if (request.Kind == TFileDialogKind::Save) {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      // A name to save under may belong to a file that does not exist yet; the open kinds below
      // insist on an existing one.
      dialog.setFileMode(QFileDialog::AnyFile);
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.FileName.empty()) dialog.selectFile(QString::fromStdString(request.FileName));
    if (request.Kind == TFileDialogKind::OpenPicture) AddPicturePreview(dialog);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // indexOf answers -1 for no match, which becomes 0 here, and then the requested number is
    // kept. This runs before the check for cancelling, so the filter is reported for a cancelled
    // dialog as well.
    filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (filterIndex < 1) filterIndex = request.FilterIndex;
    if (!chosen) return false;
    fileName = dialog.selectedFiles().front().toStdString();
    return true;
  }

  bool FontDialog(TFont& font) override {
    QFont initial(QString::fromStdString(font.Name()));
    // A size of zero or less is not passed on, and the dialog starts with the default size of
    // QFont.
    if (font.Size() > 0) initial.setPointSize(font.Size());
    const TFontStyles style = font.Style();
    initial.setBold(style.Contains(fsBold));
    initial.setItalic(style.Contains(fsItalic));
    initial.setUnderline(style.Contains(fsUnderline));
    initial.setStrikeOut(style.Contains(fsStrikeOut));
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, QApplication::activeWindow());
    if (!ok) return false;
    font.SetName(chosen.family().toStdString());
    // QFont answers -1 for the unit it was not set in, so one of the two applies. A pixel size is
    // stored as a negative height: 16 pixels become -16.
    if (chosen.pointSize() > 0) font.SetSize(chosen.pointSize());
    else if (chosen.pixelSize() > 0) font.SetHeight(-chosen.pixelSize());
    // Built up from an empty set, so that a style switched off in the dialog also leaves the font.
    TFontStyles result;
    if (chosen.bold()) result.Include(fsBold);
    if (chosen.italic()) result.Include(fsItalic);
    if (chosen.underline()) result.Include(fsUnderline);
    if (chosen.strikeOut()) result.Include(fsStrikeOut);
    font.SetStyle(result);
    return true;
  }
  void ShowModal(TForm& form) override {
    QWidget* window = form.Widget();
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // The loop must be known to the form before it is shown, because a handler run by Show may
    // already end the modal state. In that case Modal() is false and the loop is not entered; a
    // quit sent before exec would not stop it.
    form.SetModalLoop(&loop);
    form.Show();
    if (form.Modal()) loop.exec();
    // The loop lives on this stack frame, so the form must not keep its address.
    form.SetModalLoop(nullptr);
  }

  bool ColorDialog(int& color, bool) override {
    const QColor chosen = QColorDialog::getColor(ToQColor(color), QApplication::activeWindow());
    // Cancelling gives an invalid colour, and the caller's value is left alone.
    if (!chosen.isValid()) return false;
    color = FromQColor(chosen);
    return true;
  }

  bool SelectDirectory(const std::string& caption, const std::string& root,
                       std::string& directory) override {
    const QString start = root.empty()
                              ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                              : QString::fromStdString(root);
    const QString chosen = QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), QString::fromStdString(caption), start);
    // Cancelling gives an empty string, which overwrites what the caller had in directory.
    directory = chosen.toStdString();
    return !directory.empty();
  }
};

std::unique_ptr<TDialogService>& Installed() {
  static std::unique_ptr<TDialogService> service;
  return service;
}

}  // namespace

// The holder is looked at on each call, so a service installed later takes effect at once. Don't
// keep the reference across SetDialogService: the object behind it may go with its owner.
TDialogService& Dialogs() {
  static TQtDialogService qtDialogs;
  const auto& installed = Installed();
  return installed ? *installed : static_cast<TDialogService&>(qtDialogs);
}

// The swap leaves the previous service in the parameter, which passes its ownership to the caller.
// After a first install the answer is nullptr, and handing that back later restores the Qt
// dialogs.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service) {
  std::swap(Installed(), service);
  return service;
}

bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory) {
  return Dialogs().SelectDirectory(caption, root, directory);
}

std::string MessageDlgCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
  }
  return Application ? Application->Title() : std::string();
}

int MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons, int) {
  return Dialogs().MessageDlg(text, type, buttons);
}

// "photo" with "jpg" gives "photo.jpg", while "photo.png" stays as it is. ext comes without its
// dot.
std::string ApplyDefaultExt(const std::string& name, const std::string& ext) {
  if (name.empty() || ext.empty() || !ExtractFileExt(name).empty()) return name;
  return name + "." + ext;
}

std::string LastDialogFolder() {
  if (Application && !Application->LastDialogFolder.empty()) return Application->LastDialogFolder;
  // A HOME that is set but empty counts as not set, and Qt's idea of the home folder is used.
  const char* home = getenv("HOME");
  return home && *home ? home : QDir::homePath().toStdString();
}

std::string FilterExtension(const std::string& filter, int index) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  // The patterns of filter n sit at the odd places 1, 3, 5 and so on. For "A|*.a|B|*.b;*.c" and
  // index 2 this is 3, whose first pattern "*.b" gives "b".
  const int at = 2 * (index - 1) + 1;
  if (index < 1 || at >= parts.size()) return "";
  const QString first = parts[at].split(';').front().trimmed();
  if (!first.startsWith("*.")) return "";
  const QString extension = first.mid(2);
  // "*.*" passes the test above and leaves "*", which is no extension to append. The empty answer
  // makes Execute fall back on DefaultExt.
  if (extension.isEmpty() || extension.contains('*') || extension.contains('?')) return "";
  return extension.toStdString();
}

bool TOpenDialog::Execute() {
  TFileDialogRequest request;
  request.Kind = kind_;
  request.Title = Title;
  request.Filter = Filter;
  request.InitialDir = InitialDir.empty() ? LastDialogFolder() : InitialDir;
  request.FileName = FileName;
  request.DefaultExt = DefaultExt;
  request.FilterIndex = FilterIndex;
  // The dialog writes to a local name, so FileName survives a cancelled dialog unchanged.
  std::string chosen;
  int filterIndex = FilterIndex;
  const bool done = Dialogs().FileDialog(request, chosen, filterIndex) && !chosen.empty();
  // Stored before the extension is worked out, because FilterExtension below must see the filter
  // the user ended on, not the one the dialog started with.
  FilterIndex = filterIndex;
  if (!done) return false;
  if (!DefaultExt.empty()) {
    const std::string extension = FilterExtension(Filter, FilterIndex);
    chosen = ApplyDefaultExt(chosen, extension.empty() ? DefaultExt : extension);
  }
  FileName = chosen;
  if (Application) Application->LastDialogFolder = QFileInfo(QString::fromStdString(chosen)).absolutePath().toStdString();
  return true;
}

bool TColorDialog::Execute() { return Dialogs().ColorDialog(Color, FullOpen); }
