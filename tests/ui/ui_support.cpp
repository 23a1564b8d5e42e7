#include "ui_support.h"

#include <stdlib.h>

#include <QApplication>
#include <filesystem>

namespace uitest {

namespace {

// One Qt application for the whole test program; each test makes its own
// application object on top of it.
class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    qt_ = MakeQtApplication(argc, argv);
  }
  void TearDown() override { qt_.reset(); }

private:
  std::unique_ptr<QApplication> qt_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void UiTest::SetUp() {
  sandbox_.Enter("pelisko-ui");
  application_ = std::make_unique<TApplication>();
}

void UiTest::TearDown() {
  application_.reset();
  sandbox_.Leave();
}

void UiTest::Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace uitest
