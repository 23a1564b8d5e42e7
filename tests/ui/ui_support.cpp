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
    qt_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { qt_.reset(); }

private:
  std::unique_ptr<QApplication> qt_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void UiTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pelisko-ui-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  std::filesystem::create_directories(Home());
  setenv("HOME", Home().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Home() + "/.config").c_str(), 1);
  application_ = std::make_unique<TApplication>();
  auto dialogs = std::make_unique<TScriptedDialogService>();
  dialogs->OnFailure = [](const std::string& message) { ADD_FAILURE() << message; };
  dialogs_ = dialogs.get();
  SetDialogService(std::move(dialogs));
}

void UiTest::TearDown() {
  EXPECT_EQ(dialogs_->Pending(), 0u) << "expected dialogs that were not shown";
  application_.reset();
  SetDialogService(nullptr);
  std::error_code ignored;
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(root_, ignored);
}

void UiTest::Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace uitest
