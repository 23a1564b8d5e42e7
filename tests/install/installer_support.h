// Shared pieces of the setup program's tests: the application object, a
// private home and working folder per test, scripted dialogs, and ZIP
// archives built on the spot.
#pragma once

#include "ProgramSandbox.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "install/Main.h"

namespace installtest {

using ::ReadFile;
using ::WriteFile;


struct ZipItem {
  ZipItem(std::string name, std::string data = "", bool deflate = true, bool folder = false,
          std::optional<mode_t> unixMode = std::nullopt)
      : Name(std::move(name)), Data(std::move(data)), Deflate(deflate), Folder(folder), UnixMode(unixMode) {}
  std::string Name;
  std::string Data;
  bool Deflate = true;
  bool Folder = false;
  std::optional<mode_t> UnixMode;  // full st_mode, type bits included
};
// Writes a ZIP archive of the items to path.
void MakeZip(const std::string& path, const std::vector<ZipItem>& items);

// The colour value of a pixel.
TColorValue Pixel(const QImage& image, int x, int y);

// The colour of a row of the painted background in a window of the given
// outer height; none for the last row, which the gradient leaves unpainted.
// Band i of 100 is blue 255 * i div 99; it starts at row Round(i * H / 100)
// and lasts until the next band starts.
std::optional<TColorValue> GradientRow(int row, int height);

// Every test gets its own HOME, configuration folder and current folder
// (all below one temporary folder, removed afterwards) and a scripted
// dialog service that fails the test on a dialog it does not expect.
class InstallerTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  std::string Root() const { return sandbox_.Root(); }
  std::string Home() const { return sandbox_.Home(); }
  std::string Desktop() const { return Home() + "/Desktop"; }
  // The current folder, where the setup program looks for its archive.
  std::string Work() const { return sandbox_.Work(); }
  TScriptedDialogService& Dialogs() { return sandbox_.Dialogs(); }

private:
  ProgramSandbox sandbox_;
};

// A test of the setup program's window, created anew for every test.
class FormTest : public InstallerTest {
protected:
  void SetUp() override;
  void TearDown() override;
  TForm1& Form() { return *form_; }
  // Replaces the window by a new one.
  void NewForm();
  // The page (1 to 4) that is visible; 0 unless exactly one is.
  int VisiblePage() const;
  // Clicks through a sequence: 'N' Next, 'B' Back.
  void Click(const std::string& sequence);
  // Shows the window unmaximised at the given outer size and answers what
  // it paints (its client area).
  QImage Paint(int width, int height);

private:
  std::unique_ptr<TForm1> form_;
};

}  // namespace installtest
