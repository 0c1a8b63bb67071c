// Two runs of one test binary in one build tree share no scratch file: a second process that
// makes the same test's folder, or the same shared content folder, leaves the first one's alone.
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Runs `work` in a forked copy of this process and waits for it; true when it exited cleanly.
bool InSecondProcess(const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ScratchFoldersTest, AnotherRunOfTheSameTestLeavesThisRunsFolderAlone) {
  pf_test_support::ScratchFolder mine{"scratch_tests"};
  std::ofstream(mine.Path() / "kept.txt") << "first run";
  ASSERT_TRUE(InSecondProcess([] {
    pf_test_support::ScratchFolder theirs{"scratch_tests"};
    std::ofstream(theirs.Path() / "other.txt") << "second run";
  }));
  EXPECT_TRUE(fs::exists(mine.Path() / "kept.txt"));
  EXPECT_FALSE(fs::exists(mine.Path() / "other.txt"));
}

TEST(ScratchFoldersTest, AnotherRunsSharedContentLeavesThisRunsContentAlone) {
  const fs::path mine = pf_test_support::ProcessFolder("scratch_tests", "shared_content");
  std::ofstream(mine / "kept.txt") << "first run";
  ASSERT_TRUE(InSecondProcess([] {
    const fs::path theirs = pf_test_support::ProcessFolder("scratch_tests", "shared_content");
    std::ofstream(theirs / "other.txt") << "second run";
    fs::remove_all(theirs);  // the copy ends with _exit, which removes nothing
  }));
  EXPECT_TRUE(fs::exists(mine / "kept.txt"));
  EXPECT_FALSE(fs::exists(mine / "other.txt"));
}

}  // namespace
