// Scratch folders under the build tree. Each test process has its own, named with its process id,
// so that two runs of one test binary in the same build tree never share a file.
//
// ScratchFolder: a fresh folder per test, named after the running test; removed afterwards unless
// the test failed, so that the files it holds can be looked at.
// ProcessFolder: a folder that several tests of one process share (content written once per run);
// removed when the process ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace pf_test_support {

// `<build>/<suiteFolder>/<name>.<pid>`.
inline std::filesystem::path ProcessPath(const std::string& suiteFolder, const std::string& name) {
  return std::filesystem::path(PF_TEST_BINARY_DIR) / suiteFolder / (name + "." + std::to_string(::getpid()));
}

// A fresh, empty folder of this process, removed at exit.
inline std::filesystem::path ProcessFolder(const std::string& suiteFolder, const std::string& name) {
  struct Removal {
    std::mutex mutex;
    std::vector<std::filesystem::path> paths;
    ~Removal() {
      std::error_code ec;
      for (const auto& p : paths) std::filesystem::remove_all(p, ec);
    }
  };
  static Removal removal;
  const auto path = ProcessPath(suiteFolder, name);
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  const std::lock_guard lock(removal.mutex);
  removal.paths.push_back(path);
  return path;
}

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& suiteFolder) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = ProcessPath(suiteFolder, name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    if (!testing::Test::HasFailure()) {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace pf_test_support
