// Shared pieces of the widget layer's tests: one Qt application for the
// program, a fresh application object, home folder and scripted dialog
// service for every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/ScriptedDialogs.h"

namespace uitest {

class UiTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  TScriptedDialogService& Dialogs() { return *dialogs_; }
  std::string Home() const { return root_ + "/home"; }
  // Lets queued events run.
  static void Settle();

private:
  std::string root_;
  std::unique_ptr<TApplication> application_;
  TScriptedDialogService* dialogs_ = nullptr;
};

}  // namespace uitest
