// Shared pieces of the editor's tests: the editor's windows made as the
// program makes them, in a private home and start folder, with scripted
// dialogs, on an off-screen display of 1920 by 1080 pixels.
#pragma once

#include "ProgramSandbox.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/Main.h"
#include "editor/NewGIF.h"
#include "editor/OpenWizDlg.h"
#include "editor/Preview.h"
#include "editor/SaveJPEGDlg.h"

namespace editortest {

using ::ReadFile;
using ::WriteFile;

// Writes to path the animation loopFile (the conformance file, frames at
// (0, 0), (10, 10), (30, 30) and (60, 60)) with a copy of its last frame
// appended at (0, 60): five frames told apart by their places.
void WriteFiveFrames(const std::string& loopFile, const std::string& path);

class EditorTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the windows as the program block does, with these parameters.
  void Start(std::vector<std::string> parameters = {});
  // Start, then the first show; the start-up choice dialog (when the
  // settings ask for it) is closed with its Close button.
  void StartAndShow(std::vector<std::string> parameters = {}, bool expectChoice = true);
  // Ends the application: every window is freed.
  void Finish();
  void Setting(const std::string& name, const std::string& value);
  std::string StoredSetting(const std::string& name);

  std::string Home() const { return sandbox_.Home(); }
  // The recent-project list, beside the settings.
  std::string UserRecentFile() const { return Home() + "/.config/Pelisko/File.dat"; }
  std::string Work() const { return sandbox_.Work(); }
  TScriptedDialogService& Dialogs() { return sandbox_.Dialogs(); }
  // Expects the exchange ("Exchange place") or move ("Move frame") dialog
  // and answers it with the two frame numbers and OK.
  void AnswerFrameNumbers(const std::string& caption, const std::string& first, const std::string& second);

private:
  ProgramSandbox sandbox_;
  std::unique_ptr<TApplication> application_;
  // The library-wide settings that the editor changes, put back after each test.
  TAnimationFlags drawFlags_ = 0;
  Integer speedPercent_ = 0;
};

// The editor's windows with the looping animation (LoopingAnimation) and,
// in Five, its five-frame version (WriteFiveFrames) written into the work
// folder; skipped when there is no looping animation.
class FiveFramesTest : public EditorTest {
protected:
  void SetUp() override;
  std::string Five;
};

// SANE's test backend in a configuration of the test's own, for as long as
// the object lives. The test device's page is 80 x 100 mm at 50 dpi, solid
// black: 157 x 196 pixels. The library keeps the configuration folder it
// first read for the whole process: one folder serves every test. Reads
// from the device wait for its reader thread to end (sane_support.cpp).
class SaneTestDevice {
public:
  SaneTestDevice();
  // Forgets the folder and the scan progress observer.
  ~SaneTestDevice();
  // The backends that the library loads, one a line.
  void UseBackends(const std::string& lines);
  std::string Config;
};

}  // namespace editortest
