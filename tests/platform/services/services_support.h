// A test of the services in a home folder of its own: HOME and
// XDG_CONFIG_HOME point into a temporary folder, and every variable the test
// sets is put back when it ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "TestFiles.h"

namespace servicestest {

class ServicesTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(Home());
    SetEnv("HOME", Home());
    SetEnv("XDG_CONFIG_HOME", Home() + "/.config");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    // A test may have taken write permissions away.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.Path(), ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }

  // Sets (or, with nullopt, removes) the variable for this test.
  void SetEnv(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

  std::string Root() const { return root_.Path().string(); }
  std::string Home() const { return Root() + "/home"; }

private:
  TempDir root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace servicestest
