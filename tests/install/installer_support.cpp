/*
 * Sets up what the setup program's tests run on and computes what they compare against. One
 * application object serves the whole test program, while each test enters its own sandbox and
 * then gets a new window, which is destroyed before the sandbox is left. The global Form1 is kept
 * pointing at the current window. Archives are written with libzip, and the expected background is
 * worked out independently of the painting.
 */
#include "installer_support.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QPixmap>
#include <QWidget>

#include "platform/ui/Forms.h"

namespace installtest {

namespace {

// One application object for the whole test program.
class ApplicationEnvironment : public ::testing::Environment {
public:
  void SetUp() override { application_ = std::make_unique<TApplication>(); }
  void TearDown() override { application_.reset(); }

private:
  std::unique_ptr<TApplication> application_;
};

// Registered during static initialisation, before the tests run; GoogleTest owns and deletes the
// object.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

void MakeZip(const std::string& path, const std::vector<ZipItem>& items) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr) << "cannot create " << path;
  for (const ZipItem& item : items) {
    zip_int64_t index;
    if (item.Folder) {
      index = zip_dir_add(archive, item.Name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The source only borrows the item's bytes (last argument 0), and libzip reads them in
      // zip_close(), so items must outlive that call.
      zip_source_t* source = zip_source_buffer(archive, item.Data.data(), item.Data.size(), 0);
      index = zip_file_add(archive, item.Name.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (index >= 0)
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 item.Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    ASSERT_GE(index, 0) << item.Name << ": " << zip_strerror(archive);
    // Unix modes sit in the upper 16 bits: S_IFREG | 0755 is 0x81ED, stored as 0x81ED0000.
    if (item.UnixMode)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(*item.UnixMode) << 16);
  }
  ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

TColorValue Pixel(const QImage& image, int x, int y) { return FromQColor(image.pixelColor(x, y)); }

std::optional<TColorValue> GradientRow(int row, int height) {
  if (row >= height - 1) return std::nullopt;
  int band = 0;
  // The last band starting at or above the row wins. Height 250, row 5: band 2 starts at 5, band 3
  // at 8, so blue is 510 / 99 = 5, giving 0x050000.
  for (int i = 0; i < 100; ++i)
    if (Round(i * (height / 100.0)) <= row) band = i;
  return static_cast<TColorValue>(255 * band / 99) << 16;
}

void InstallerTest::SetUp() { sandbox_.Enter("pelisko-install"); }

void InstallerTest::TearDown() { sandbox_.Leave(); }

void FormTest::SetUp() {
  InstallerTest::SetUp();
  NewForm();
}

void FormTest::NewForm() {
  // Destroys the old window first, so two never exist together.
  form_.reset();
  form_ = std::make_unique<TForm1>();
  Form1 = form_.get();
}

void FormTest::TearDown() {
  form_.reset();
  Form1 = nullptr;
  InstallerTest::TearDown();
}

int FormTest::VisiblePage() const {
  const TPanel* pages[] = {form_->Panel1, form_->Panel2, form_->Panel3, form_->Panel4};
  int visible = 0;
  for (int i = 0; i < 4; ++i) {
    if (!pages[i]->Visible()) continue;
    if (visible) return 0;
    visible = i + 1;
  }
  return visible;
}

void FormTest::Click(const std::string& sequence) {
  for (char c : sequence) (c == 'N' ? form_->NextButton : form_->BackButton)->Click();
}

QImage FormTest::Paint(int width, int height) {
  form_->SetWindowState(wsNormal);
  form_->Show();
  form_->SetBounds(0, 0, width, height);
  // Lets the new size take effect before the window is grabbed.
  Application->ProcessMessages();
  return form_->Widget()->grab().toImage();
}

}  // namespace installtest
