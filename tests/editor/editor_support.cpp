/*
 * Gives editor tests their surroundings: one off-screen Qt application for the whole program and,
 * for each test that starts the editor, its own TApplication with the editor's windows. EditorTest
 * enters a sandbox and notes the global drawing defaults in SetUp; Start builds the windows, and
 * StartAndShow also shows the main one. TearDown destroys the windows before it leaves the sandbox
 * and restores the defaults. The other helpers queue dialog answers, build a sample file, read and
 * write stored settings, or point SANE at a configuration of the test's own.
 */
#include "editor_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/ExchangePlace.h"
#include "editor/MoveFrameDlg.h"
#include "editor/Startup.h"
#include "platform/uiservices/Tewlin.h"
#include "platform/services/Registry.h"
#include "SharedData.h"

namespace editortest {

namespace {

// One Qt application for the whole test program, on an off-screen display
// large enough for the editor's default places.
class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // The process id keeps test programs running side by side from sharing a file.
    config_ = (std::filesystem::temp_directory_path() /
               ("pelisko-editor-screen-" + std::to_string(getpid()) + ".json")).string();
    const std::string& config = config_;
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before Qt reads it.
    std::ofstream(config) << R"({"windowFrameMargins": false, "screens": [{"name": "screen", "x": 0, "y": 0,)"
                             R"( "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    // Has to precede the application, which chooses its platform plugin while it is constructed.
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    // QApplication keeps referring to argc and argv for as long as it lives, hence the statics.
    static int argc = 1;
    static char name[] = "editor_tests";
    static char* argv[] = {name, nullptr};
    qt_ = MakeQtApplication(argc, argv);
  }
  void TearDown() override {
    qt_.reset();
    std::filesystem::remove(config_);
  }

private:
  std::unique_ptr<QApplication> qt_;
  std::string config_;
};

// Registers the environment before main runs. Googletest owns the object; the variable exists only
// to make the call happen.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void EditorTest::SetUp() {
  drawFlags_ = DefaultDrawFlags;
  speedPercent_ = DefaultSpeedPercent;
  sandbox_.Enter("pelisko-editor");
}

void EditorTest::TearDown() {
  // Comes first, so that anything the windows store while closing still lands in the sandbox.
  Finish();
  sandbox_.Leave();
  DefaultDrawFlags = drawFlags_;
  DefaultSpeedPercent = speedPercent_;
  SetMaxLoadedPixels(0);
}

void EditorTest::Start(std::vector<std::string> parameters) {
  application_ = std::make_unique<TApplication>();
  // The program name takes place 0, as on a real command line, and the test's parameters follow
  // it.
  parameters.insert(parameters.begin(), "Pelisko");
  application_->SetCommandLine(parameters);
  CreateEditorWindows(*application_);
}

void EditorTest::StartAndShow(std::vector<std::string> parameters, bool expectChoice) {
  Start(std::move(parameters));
  // Queued before Show, which opens the choice dialog and waits for it.
  if (expectChoice)
    Dialogs().ExpectModal("Tavrel Pelisko", [](TForm&) { OpenWizForm->CloseBtn->Click(); });
  Rozora->Show();
}

void EditorTest::Finish() {
  // Does nothing when no application was started or a test has already finished it. The form
  // pointers must be null afterwards, so that the next test cannot reach a destroyed window.
  application_.reset();
  EXPECT_EQ(Rozora, nullptr);
  EXPECT_EQ(GifPreview, nullptr);
  EXPECT_EQ(OpenWizForm, nullptr);
  EXPECT_EQ(CreateGIFForm, nullptr);
  EXPECT_EQ(SaveJPEGForm, nullptr);
}

void EditorTest::Setting(const std::string& name, const std::string& value) {
  TRegIniFile settings(kSettingsKey);
  settings.WriteString(kOptionSection, name, value);
}

std::string EditorTest::StoredSetting(const std::string& name) {
  TRegIniFile settings(kSettingsKey);
  return settings.ReadString(kOptionSection, name, "<none>");
}

void FiveFramesTest::SetUp() {
  EditorTest::SetUp();
  const std::string loop = LoopingAnimation();
  // A skip in SetUp passes over the test's body, but TearDown still runs and leaves the sandbox.
  if (loop.empty()) GTEST_SKIP() << kNoStandIn;
  Five = Work() + "/five.gif";
  WriteFiveFrames(loop, Five);
}

void WriteFiveFrames(const std::string& loopFile, const std::string& path) {
  TGIFImage image;
  image.LoadFromFile(loopFile);
  auto frame = std::make_unique<TGIFSubImage>(&image);
  // Copies the frame at index 3, moves the copy to left 0 and top 60, and appends it; release
  // gives the image ownership.
  frame->Assign(image.Images->FrameAt(3));
  frame->SetPlacement(0, 60, frame->Width(), frame->Height());
  image.AppendFrame(frame.release());
  image.SaveToFile(path);
}

void EditorTest::AnswerFrameNumbers(const std::string& caption, const std::string& first,
                                    const std::string& second) {
  // Captures by value, since the steps run after this function has returned and its parameters are
  // gone.
  Dialogs().ExpectModal(caption, [=](TForm& form) {
    if (auto* exchange = dynamic_cast<TExchangePlaceForm*>(&form)) {
      exchange->FirstFrameEdit->SetText(first);
      exchange->SecondFrameEdit->SetText(second);
      exchange->Button1->Click();
    } else {
      auto& move = dynamic_cast<TMoveFrameForm&>(form);
      move.CurrentEdit->SetText(first);
      move.NewEdit->SetText(second);
      move.Button1->Click();
    }
  });
}

SaneTestDevice::SaneTestDevice() {
  Config = (std::filesystem::temp_directory_path() / ("pelisko-sane-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(Config);
  WriteFile(Config + "/test.conf", "resolution 50\ntl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n");
  UseBackends("test\n");
}

SaneTestDevice::~SaneTestDevice() {
  // Removes the observer so that it is not called after the test that set it.
  SetScanProgressObserver(nullptr);
  unsetenv("SANE_CONFIG_DIR");
}

void SaneTestDevice::UseBackends(const std::string& lines) {
  // Replaces the whole list of backends that SANE is to load, one name to a line.
  WriteFile(Config + "/dll.conf", lines);
  setenv("SANE_CONFIG_DIR", Config.c_str(), 1);
}

}  // namespace editortest
