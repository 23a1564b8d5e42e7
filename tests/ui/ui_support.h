// Shared pieces of the widget layer's tests: one Qt application for the
// program, a fresh application object, home folder and scripted dialog
// service for every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ProgramSandbox.h"
#include "platform/ui/Forms.h"

namespace uitest {

class UiTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  TScriptedDialogService& Dialogs() { return sandbox_.Dialogs(); }
  std::string Home() const { return sandbox_.Home(); }
  // Lets queued events run.
  static void Settle();

private:
  ProgramSandbox sandbox_;
  std::unique_ptr<TApplication> application_;
};

}  // namespace uitest
