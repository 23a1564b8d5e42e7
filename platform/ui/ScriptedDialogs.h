// A dialog service for tests: answers each dialog from a queue of expected
// dialogs, and reports every dialog that was not expected.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"

class TScriptedDialogService : public TDialogService {
public:
  struct Shown {
    // "MessageBox", "MessageDlg", "SelectDirectory", "FileDialog", "FontDialog", "ColorDialog" or "Modal"
    std::string Kind;
    // The message, the browser's caption, the file dialog's filter, the name
    // of the font the font dialog starts on, or the modal form's caption.
    std::string Text;
    std::string Caption;
    int Flags = 0;  // message box flags; a message dialog's type; a colour dialog's colour
    TMsgDlgButtons Buttons;
    TFileDialogRequest Request;
  };
  // What a test does with a modal form: act on it as the user would (set
  // its controls, click its buttons). A form still modal afterwards fails.
  using TModalScript = std::function<void(TForm& form)>;

  // Expects a message box; an empty text matches any. Answers with answer.
  void ExpectMessage(std::string text, int answer, std::optional<std::string> caption = {},
                     std::optional<int> flags = {});
  // Expects a message dialog; an empty text matches any; answers a modal result.
  void ExpectMessageDlg(std::string text, int answer, std::optional<TMsgDlgType> type = {},
                        std::optional<TMsgDlgButtons> buttons = {});
  // Expects a folder browser; an empty folder is a cancel.
  void ExpectSelectDirectory(std::string folder, std::optional<std::string> caption = {});
  // Expects a file dialog; an empty file name is a cancel. filterIndex is
  // the filter the user chooses (from 1); by default the one shown.
  void ExpectFileDialog(std::string fileName, std::optional<TFileDialogKind> kind = {},
                        std::optional<int> filterIndex = {});
  // Expects a font dialog; the choice acts on its font as the user would
  // (none: Cancel).
  using TFontChoice = std::function<void(TFont& font)>;
  void ExpectFontDialog(TFontChoice choice);
  // Expects a colour dialog; answers with the colour, or a cancel when none.
  void ExpectColorDialog(std::optional<int> color);
  // Expects the modal form with this caption and runs the script on it.
  void ExpectModal(std::string caption, TModalScript script);

  int MessageBox(const std::string& text, const std::string& caption, int flags) override;
  int MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons) override;
  bool SelectDirectory(const std::string& caption, const std::string& root,
                       std::string& directory) override;
  bool FileDialog(const TFileDialogRequest& request, std::string& fileName, int& filterIndex) override;
  bool FontDialog(TFont& font) override;
  void ShowModal(TForm& form) override;
  bool ColorDialog(int& color, bool fullOpen) override;

  // Called with a description of each mismatch; tests make it a failure.
  std::function<void(const std::string&)> OnFailure;
  const std::vector<Shown>& History() const { return history_; }
  // The expected dialogs that were not shown.
  size_t Pending() const { return queue_.size(); }

private:
  struct Expected {
    Shown Dialog;
    bool MatchText = true;
    std::optional<std::string> Caption;
    std::optional<int> Flags;
    std::optional<TMsgDlgButtons> Buttons;
    std::optional<TFileDialogKind> FileKind;
    std::optional<int> FilterIndex;
    int Answer = 0;
    std::string Folder;
    TModalScript Script;
    TFontChoice Font;
    std::optional<int> Color;
  };
  // Takes the next expected dialog; none when it does not match.
  std::optional<Expected> Next(const Shown& shown);
  void Fail(const std::string& message);

  std::deque<Expected> queue_;
  std::vector<Shown> history_;
};
