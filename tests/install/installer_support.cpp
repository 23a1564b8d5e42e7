#include "installer_support.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
      zip_source_t* source = zip_source_buffer(archive, item.Data.data(), item.Data.size(), 0);
      index = zip_file_add(archive, item.Name.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (index >= 0)
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 item.Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    ASSERT_GE(index, 0) << item.Name << ": " << zip_strerror(archive);
    if (item.UnixMode)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(*item.UnixMode) << 16);
  }
  ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

void InstallerTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pelisko-install-XXXXXX").string();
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

void InstallerTest::TearDown() {
  EXPECT_EQ(dialogs_->Pending(), 0u) << "expected dialogs that were not shown";
  SetDialogService(nullptr);
  std::filesystem::current_path(previousDir_);
  for (const auto& [name, value] : savedEnv_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  std::error_code ignored;
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(root_, ignored);
}

void FormTest::SetUp() {
  InstallerTest::SetUp();
  NewForm();
}

void FormTest::NewForm() {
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

}  // namespace installtest
