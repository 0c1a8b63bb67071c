// A fresh folder per test, under the build tree, named after the running test; removed afterwards
// unless the test failed, so that the files it holds can be looked at.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pf_test_support {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& suiteFolder) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::path(PF_TEST_BINARY_DIR) / suiteFolder / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    if (!testing::Test::HasFailure()) std::filesystem::remove_all(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace pf_test_support
