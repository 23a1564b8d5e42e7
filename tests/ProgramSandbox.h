// A private place for a test of one of the programs: its own HOME and
// configuration folder, a current folder, and a scripted dialog service that
// fails the test on a dialog it does not expect. All of it lies below one
// temporary folder, removed again by Leave, which also puts the environment,
// the current folder and the dialog service back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ScriptedDialogs.h"

class ProgramSandbox {
public:
  // prefix names the temporary folder, as "pelisko-editor".
  void Enter(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(Home());
    std::filesystem::create_directories(Work());
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* value = getenv(name);
      savedEnv_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", Home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Home() + "/.config").c_str(), 1);
    previousDir_ = std::filesystem::current_path().string();
    std::filesystem::current_path(Work());
    auto dialogs = std::make_unique<TScriptedDialogService>();
    dialogs->OnFailure = [](const std::string& message) { ADD_FAILURE() << message; };
    dialogs_ = dialogs.get();
    SetDialogService(std::move(dialogs));
  }

  void Leave() {
    if (dialogs_) {
      EXPECT_EQ(dialogs_->Pending(), 0u) << "expected dialogs that were not shown";
    }
    SetDialogService(nullptr);
    dialogs_ = nullptr;
    if (!previousDir_.empty()) std::filesystem::current_path(previousDir_);
    for (const auto& [name, value] : savedEnv_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    savedEnv_.clear();
    if (root_.empty()) return;
    // A test may have taken the permissions away to provoke a failure.
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  std::string Root() const { return root_; }
  std::string Home() const { return root_ + "/home"; }
  std::string Work() const { return root_ + "/work"; }
  TScriptedDialogService& Dialogs() { return *dialogs_; }

private:
  std::string root_;
  std::string previousDir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
  TScriptedDialogService* dialogs_ = nullptr;
};
