#include "platform/ui/ScriptedDialogs.h"

#include "platform/rtl/SysUtils.h"

void TScriptedDialogService::ExpectMessage(std::string text, int answer,
                                           std::optional<std::string> caption,
                                           std::optional<int> flags) {
  Expected expected;
  expected.Dialog.Kind = "MessageBox";
  expected.MatchText = !text.empty();
  expected.Dialog.Text = std::move(text);
  expected.Caption = std::move(caption);
  expected.Flags = flags;
  expected.Answer = answer;
  queue_.push_back(std::move(expected));
}

void TScriptedDialogService::ExpectSelectDirectory(std::string folder,
                                                   std::optional<std::string> caption) {
  Expected expected;
  expected.Dialog.Kind = "SelectDirectory";
  expected.MatchText = false;
  expected.Caption = std::move(caption);
  expected.Folder = std::move(folder);
  queue_.push_back(std::move(expected));
}

void TScriptedDialogService::Fail(const std::string& message) {
  if (OnFailure) OnFailure(message);
}

const TScriptedDialogService::Expected* TScriptedDialogService::Next(const Shown& shown) {
  history_.push_back(shown);
  const std::string description = shown.Kind + " \"" + shown.Text + "\" (" + shown.Caption + ")";
  if (queue_.empty()) {
    Fail("unexpected dialog: " + description);
    return nullptr;
  }
  current_ = std::move(queue_.front());
  queue_.pop_front();
  const Expected& e = current_;
  if (e.Dialog.Kind != shown.Kind || (e.MatchText && e.Dialog.Text != shown.Text) ||
      (e.Caption && *e.Caption != shown.Caption) || (e.Flags && *e.Flags != shown.Flags)) {
    Fail("dialog " + description + " shown where " + e.Dialog.Kind + " \"" + e.Dialog.Text +
         "\" was expected" + (e.Flags ? " with flags " + IntToHex(*e.Flags, 2) : ""));
    return nullptr;
  }
  return &current_;
}

int TScriptedDialogService::MessageBox(const std::string& text, const std::string& caption,
                                       int flags) {
  const Expected* expected = Next({"MessageBox", text, caption, flags});
  if (expected) return expected->Answer;
  return (flags & 0x0F) == MB_OK ? IDOK : (flags & 0x0F) == MB_YESNO ? IDNO : IDCANCEL;
}

bool TScriptedDialogService::SelectDirectory(const std::string& caption, const std::string&,
                                             std::string& directory) {
  const Expected* expected = Next({"SelectDirectory", caption, caption, 0});
  directory = expected ? expected->Folder : std::string();
  return !directory.empty();
}
