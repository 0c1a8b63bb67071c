// A child process saves in a loop and is killed with SIGKILL at arbitrary moments; every kill must
// leave a store that opens, holds one whole save, and never goes back to an older one.
#include "engine/store/prefs_store.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using engine::PrefsStore;

// Spans several pages, so one save touches more than the page that holds "n".
std::string LongText(int i) { return std::string(6000, static_cast<char>('a' + i % 26)) + std::to_string(i); }

enum ChildFailure { kOpenFailed = 3, kSaveFailed = 4 };

// Continues from the stored "n": each save i writes k<i> = i, n = i and the long text. Reports
// through `readyFd` (when >= 0) once its first save is done. Never returns.
[[noreturn]] void SaveForever(const fs::path& file, int readyFd) {
  try {
    PrefsStore store(file);
    for (int i = store.GetInt("n", -1) + 1;; ++i) {
      store.SetInt("k" + std::to_string(i), i);
      store.SetInt("n", i);
      store.SetString("long", LongText(i));
      if (!store.Save()) _exit(kSaveFailed);
      if (readyFd >= 0) {
        const bool told = write(readyFd, "s", 1) == 1;
        close(readyFd);
        readyFd = -1;
        if (!told) _exit(kSaveFailed);
      }
    }
  } catch (...) {
    _exit(kOpenFailed);
  }
}

// Kills and reaps the child if the test leaves early, so no writer outlives it.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (pid_ > 0) KillAndReap();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  int KillAndReap() {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

// Checks the file after a kill and returns its "n" (-1 before the first save ever landed).
int ExpectOneWholeSave(const fs::path& file) {
  const PrefsStore store(file);  // throws, failing the test, if the file is damaged
  const int n = store.GetInt("n", -1);
  const auto entries = store.Entries();
  EXPECT_EQ(entries.size(), n < 0 ? 0u : static_cast<size_t>(n) + 3) << "keys beyond k" << n << " or missing";
  for (int i = 0; i <= n; ++i) EXPECT_EQ(store.GetInt("k" + std::to_string(i), -1), i) << "k" << i;
  EXPECT_FALSE(store.HasKey("k" + std::to_string(n + 1)));
  if (n >= 0) {
    EXPECT_EQ(store.GetString("long"), LongText(n));
  }
  return n;
}

TEST(PrefsStoreCrashTest, KillAtAnyMomentLeavesTheLastWholeSave) {
  store_test::ScratchFolder scratch;
  const fs::path file = scratch.Path() / "prefs.db";
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> delayMs(0, 30);
  int lastN = -1;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every other round waits for a save to land before the kill, so the run makes progress;
    // the others may also strike while the child opens or recovers the store.
    const bool awaitSave = round % 2 == 0;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      if (!awaitSave) close(ready[1]);
      SaveForever(file, awaitSave ? ready[1] : -1);
    }
    Child child(pid);
    close(ready[1]);
    char byte = 0;
    const bool saved = !awaitSave || read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    ASSERT_TRUE(saved) << "the child ended before its first save";
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    const int status = child.KillAndReap();
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited by itself with code " << WEXITSTATUS(status);

    const int n = ExpectOneWholeSave(file);
    if (awaitSave) {
      EXPECT_GT(n, lastN);
    } else {
      EXPECT_GE(n, lastN);
    }
    lastN = n;
  }
  EXPECT_EQ(store_test::RawSql(file, "PRAGMA integrity_check"), "ok");
}

}  // namespace
