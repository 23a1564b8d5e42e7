/*
 * Answers dialogs from a queue of expectations instead of showing them. The Expect methods append
 * entries in the order in which the dialogs should come. Each dialog method describes itself to
 * Next, which records it, takes the front entry and compares the two. On a match the entry
 * supplies the answer; otherwise Fail reports the difference and the method returns a fallback.
 * Only ShowModal works on a real form, which it hands to the script.
 */
#include "platform/ui/ScriptedDialogs.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Forms.h"

void TScriptedDialogService::ExpectMessage(std::string text, int answer,
                                           std::optional<std::string> caption,
                                           std::optional<int> flags) {
  Expected expected;
  expected.Dialog.Kind = "MessageBox";
  // An empty text stands for any text. It is tested here because the next line moves text away.
  expected.MatchText = !text.empty();
  expected.Dialog.Text = std::move(text);
  expected.Caption = std::move(caption);
  expected.Flags = flags;
  expected.Answer = answer;
  queue_.push_back(std::move(expected));
}

void TScriptedDialogService::ExpectMessageDlg(std::string text, int answer,
                                              std::optional<TMsgDlgType> type,
                                              std::optional<TMsgDlgButtons> buttons) {
  Expected expected;
  expected.Dialog.Kind = "MessageDlg";
  expected.MatchText = !text.empty();
  expected.Dialog.Text = std::move(text);
  // The type travels in Flags, where MessageDlg also puts the type it passes to Next.
  if (type) expected.Flags = *type;
  expected.Buttons = std::move(buttons);
  expected.Answer = answer;
  queue_.push_back(std::move(expected));
}

void TScriptedDialogService::ExpectSelectDirectory(std::string folder,
                                                   std::optional<std::string> caption) {
  Expected expected;
  expected.Dialog.Kind = "SelectDirectory";
  expected.MatchText = false;
  expected.Caption = std::move(caption);
  // Folder is the answer, not something to match; an empty one plays a cancelled dialog.
  expected.Folder = std::move(folder);
  queue_.push_back(std::move(expected));
}

void TScriptedDialogService::ExpectFileDialog(std::string fileName, std::optional<TFileDialogKind> kind,
                                              std::optional<int> filterIndex) {
  Expected expected;
  expected.Dialog.Kind = "FileDialog";
  expected.MatchText = false;
  expected.FileKind = kind;
  expected.FilterIndex = filterIndex;
  // The file name shares the Folder field, and empty again means cancelled. The filter index is
  // part of the answer and is not compared.
  expected.Folder = std::move(fileName);
  queue_.push_back(std::move(expected));
}

void TScriptedDialogService::ExpectColorDialog(std::optional<int> color) {
  Expected expected;
  expected.Dialog.Kind = "ColorDialog";
  expected.MatchText = false;
  // Without a colour the dialog counts as cancelled.
  expected.Color = color;
  queue_.push_back(std::move(expected));
}

bool TScriptedDialogService::ColorDialog(int& color, bool fullOpen) {
  // The current colour and the "full" mark only go into the history and failure messages: a colour
  // expectation sets neither MatchText nor Flags.
  const auto expected = Next({"ColorDialog", fullOpen ? "full" : "", "", color, {}, {}});
  if (!expected || !expected->Color) return false;
  color = *expected->Color;
  return true;
}

void TScriptedDialogService::ExpectModal(std::string caption, TModalScript script) {
  Expected expected;
  expected.Dialog.Kind = "Modal";
  // The caption is compared even when it is empty, unlike the text of a message.
  expected.MatchText = true;
  expected.Dialog.Text = std::move(caption);
  expected.Script = std::move(script);
  queue_.push_back(std::move(expected));
}

void TScriptedDialogService::ExpectFontDialog(TFontChoice choice) {
  Expected expected;
  expected.Dialog.Kind = "FontDialog";
  expected.MatchText = false;
  // The choice is a function that edits the caller's font; an empty one cancels.
  expected.Font = std::move(choice);
  queue_.push_back(std::move(expected));
}

void TScriptedDialogService::Fail(const std::string& message) {
  // Without a handler nothing is reported, and the dialogs still get their fallback answers.
  if (OnFailure) OnFailure(message);
}

std::optional<TScriptedDialogService::Expected> TScriptedDialogService::Next(const Shown& shown) {
  // Recorded before the comparison, so the history also holds dialogs that were not expected.
  history_.push_back(shown);
  const std::string description = shown.Kind + " \"" + shown.Text + "\" (" + shown.Caption + ")";
  if (queue_.empty()) {
    Fail("unexpected dialog: " + description);
    return std::nullopt;
  }
  // The entry is used up even when it does not match, so the next dialog is compared with the
  // entry after it.
  Expected e = std::move(queue_.front());
  queue_.pop_front();
  // Fields left unset match anything: ExpectMessage("", IDYES) accepts a message box with any
  // text, caption and flags.
  if (e.Dialog.Kind != shown.Kind || (e.MatchText && e.Dialog.Text != shown.Text) ||
      (e.Caption && *e.Caption != shown.Caption) || (e.Flags && *e.Flags != shown.Flags) ||
      (e.Buttons && *e.Buttons != shown.Buttons) ||
      (e.FileKind && *e.FileKind != shown.Request.Kind)) {
    Fail("dialog " + description + " shown where " + e.Dialog.Kind + " \"" + e.Dialog.Text +
         "\" was expected" + (e.Flags ? " with flags " + IntToHex(*e.Flags, 2) : ""));
    return std::nullopt;
  }
  return e;
}

int TScriptedDialogService::MessageBox(const std::string& text, const std::string& caption,
                                       int flags) {
  if (const auto expected = Next({"MessageBox", text, caption, flags, {}, {}})) return expected->Answer;
  // The low four bits choose the buttons. Flags of 0x24 leave 4, which is MB_YESNO in the Windows
  // API, so the fallback is IDNO; sets other than OK and Yes/No give IDCANCEL.
  return (flags & 0x0F) == MB_OK ? IDOK : (flags & 0x0F) == MB_YESNO ? IDNO : IDCANCEL;
}

int TScriptedDialogService::MessageDlg(const std::string& text, TMsgDlgType type,
                                       const TMsgDlgButtons& buttons) {
  if (const auto expected = Next({"MessageDlg", text, MessageDlgCaption(type), type, buttons, {}}))
    return expected->Answer;
  // The fallback is mrCancel only when the dialog offers that button.
  return buttons.count(mbCancel) ? mrCancel : mrNone;
}

bool TScriptedDialogService::SelectDirectory(const std::string& caption, const std::string&,
                                             std::string& directory) {
  const auto expected = Next({"SelectDirectory", caption, caption, 0, {}, {}});
  // The caller's directory is overwritten in either case, and is empty when the result is false.
  directory = expected ? expected->Folder : std::string();
  return !directory.empty();
}

bool TScriptedDialogService::FileDialog(const TFileDialogRequest& request, std::string& fileName,
                                        int& filterIndex) {
  const auto expected = Next({"FileDialog", request.Filter, request.Title, 0, {}, request});
  fileName = expected ? expected->Folder : std::string();
  // Without a scripted index the request's own one is handed back, also on a cancel.
  filterIndex = expected && expected->FilterIndex ? *expected->FilterIndex : request.FilterIndex;
  return !fileName.empty();
}

bool TScriptedDialogService::FontDialog(TFont& font) {
  const auto expected = Next({"FontDialog", font.Name(), "", 0, {}, {}});
  // Returning here leaves the caller's font untouched.
  if (!expected || !expected->Font) return false;
  expected->Font(font);
  return true;
}

void TScriptedDialogService::ShowModal(TForm& form) {
  const auto expected = Next({"Modal", form.Caption(), form.Caption(), 0, {}, {}});
  if (expected && expected->Script) {
    // The form is shown before the script runs on it; without a script it is not shown here at
    // all.
    form.Show();
    Application->Dispatch([&] { expected->Script(form); });
  }
  // The script is expected to end the modal state itself. A form still modal is closed with
  // mrCancel so that it does not stay open, and it is reported only if it was expected, because
  // Next has already reported the others.
  if (form.Modal()) {
    if (expected) Fail("modal form \"" + form.Caption() + "\" was left open by its script");
    form.EndModal(mrCancel);
  }
}
