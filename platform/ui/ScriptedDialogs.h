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
    std::string Kind;  // "MessageBox" or "SelectDirectory"
    std::string Text;  // the message, or the browser's caption
    std::string Caption;
    int Flags = 0;
  };

  // Expects a message box; an empty text matches any. Answers with answer.
  void ExpectMessage(std::string text, int answer, std::optional<std::string> caption = {},
                     std::optional<int> flags = {});
  // Expects a folder browser; an empty folder is a cancel.
  void ExpectSelectDirectory(std::string folder, std::optional<std::string> caption = {});

  int MessageBox(const std::string& text, const std::string& caption, int flags) override;
  bool SelectDirectory(const std::string& caption, const std::string& root,
                       std::string& directory) override;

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
    int Answer = 0;
    std::string Folder;
  };
  const Expected* Next(const Shown& shown);
  void Fail(const std::string& message);

  std::deque<Expected> queue_;
  Expected current_;
  std::vector<Shown> history_;
};
