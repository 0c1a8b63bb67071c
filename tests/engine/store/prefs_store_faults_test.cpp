// A store that cannot do what the game asks: a folder that is not there, a file it may not write,
// a disk that fills up, values that are not the numbers the game reads. Each says what is wrong
// and where, and nothing the player stored is replaced behind his back.
#include "engine/store/prefs_store.h"

#include "engine/core/log.h"
#include "log_lines.h"
#include "store_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::PrefsStore;
using engine::StoreError;
using pf_test_support::LogLinesWith;
using store_test::RawSql;
using store_test::ReadBytes;
using store_test::WriteBytes;
using testing::HasSubstr;

class StoreFaultTest : public testing::Test {
 protected:
  store_test::ScratchFolder scratch_;
  const fs::path file_ = scratch_.Path() / "prefs.db";
};

// What the store says when it cannot be opened at all, for the places a data folder goes wrong.
struct OpenCase {
  const char* name;
  std::function<fs::path(const fs::path& scratch)> make;  // returns the store file to open
  const char* why;
};

const OpenCase kOpenCases[] = {
    {"MissingFolder", [](const fs::path& s) { return s / "gone" / "prefs.db"; }, "does not exist"},
    {"FolderIsAFile",
     [](const fs::path& s) {
       WriteBytes(s / "data", "not a folder");
       return s / "data" / "prefs.db";
     },
     "is not a folder"},
};

class StoreOpenFailureTest : public testing::TestWithParam<OpenCase> {
 protected:
  store_test::ScratchFolder scratch_;
};

TEST_P(StoreOpenFailureTest, NamesTheFolderAndWhy) {
  const fs::path file = GetParam().make(scratch_.Path());
  try {
    PrefsStore store(file);
    FAIL() << "opened " << file;
  } catch (const StoreError& e) {
    EXPECT_FALSE(e.IsDamaged());
    EXPECT_THAT(e.what(), HasSubstr("\"" + file.parent_path().string() + "\""));
    EXPECT_THAT(e.what(), HasSubstr(GetParam().why));
    EXPECT_THAT(e.what(), testing::Not(HasSubstr("unable to open database file")));
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, StoreOpenFailureTest, testing::ValuesIn(kOpenCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The store or one of its journal files as something other than a plain file: refused at start,
// without waiting on a pipe and without touching what is there. With a folder as its -shm file,
// SQLite would open the store and then fail every save.
struct OddFileCase {
  const char* name;
  const char* suffix;  // of the odd one: "" for the store itself
  bool pipe;           // a pipe, else a folder
  const char* kind;
};

const OddFileCase kOddFiles[] = {
    {"StoreIsAFolder", "", false, "is a folder, not a file"},
    {"StoreIsAPipe", "", true, "is a pipe, not a file"},
    {"SharedMemoryIsAFolder", "-shm", false, "is a folder, not a file"},
    {"LogIsAPipe", "-wal", true, "is a pipe, not a file"},
    {"JournalIsAFolder", "-journal", false, "is a folder, not a file"},
};

class OddFileTest : public testing::TestWithParam<OddFileCase> {
 protected:
  store_test::ScratchFolder scratch_;
  const fs::path file_ = scratch_.Path() / "prefs.db";
};

TEST_P(OddFileTest, IsRefusedAtStartNamingItAndLeftAlone) {
  const OddFileCase& c = GetParam();
  if (*c.suffix) {
    PrefsStore store(file_);
    store.SetInt("Coin", 7);
    ASSERT_TRUE(store.Save());
  }
  const fs::path odd = fs::path(file_.native() + c.suffix);
  if (*c.suffix) fs::remove(odd);
  if (c.pipe) {
    ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0);
  } else {
    fs::create_directories(odd);
  }
  const std::string before = *c.suffix ? ReadBytes(file_) : "";
  for (const auto access : {PrefsStore::Access::kReadWrite, PrefsStore::Access::kReadOnly}) {
    try {
      auto store = access == PrefsStore::Access::kReadWrite ? PrefsStore::OpenOrRecover(file_, nullptr)
                                                            : std::make_unique<PrefsStore>(file_, access);
      ADD_FAILURE() << "opened with " << odd << " in the way";
    } catch (const StoreError& e) {
      EXPECT_FALSE(e.IsDamaged());
      EXPECT_THAT(e.what(), HasSubstr("\"" + odd.string() + "\" " + c.kind));
    }
  }
  EXPECT_EQ(fs::status(odd).type(), c.pipe ? fs::file_type::fifo : fs::file_type::directory);
  if (*c.suffix) {
    EXPECT_EQ(ReadBytes(file_), before);
  }
  for (const auto& entry : fs::directory_iterator(scratch_.Path())) {
    EXPECT_THAT(entry.path().filename().string(), testing::Not(HasSubstr("damaged"))) << "nothing is set aside";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, OddFileTest, testing::ValuesIn(kOddFiles),
                         [](const auto& param) { return std::string(param.param.name); });

// A store written by a newer game holds the player's progress in a form this one does not know:
// refused with its version named, and left exactly as it is (a downgrade loses nothing).
TEST_F(StoreFaultTest, StoreOfANewerVersionIsRefusedAndLeftAsItIs) {
  {
    PrefsStore store(file_);
    store.SetInt("Coin", 1234);
    ASSERT_TRUE(store.Save());
  }
  RawSql(file_, "PRAGMA user_version = 3");
  const std::string before = ReadBytes(file_);
  for (const auto access : {PrefsStore::Access::kReadWrite, PrefsStore::Access::kReadOnly}) {
    try {
      auto store = access == PrefsStore::Access::kReadWrite ? PrefsStore::OpenOrRecover(file_, nullptr)
                                                            : std::make_unique<PrefsStore>(file_, access);
      ADD_FAILURE() << "opened a store of a newer version";
    } catch (const StoreError& e) {
      EXPECT_FALSE(e.IsDamaged());
      EXPECT_THAT(e.what(), HasSubstr(file_.string()));
      EXPECT_THAT(e.what(), HasSubstr("newer version of the game (store version 3; this one reads version 1)"));
    }
  }
  EXPECT_EQ(ReadBytes(file_), before);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(scratch_.Path())) names.push_back(entry.path().filename().string());
  EXPECT_THAT(names, testing::Each(testing::Not(HasSubstr("damaged"))));
  RawSql(file_, "PRAGMA user_version = 1");
  EXPECT_EQ(PrefsStore(file_).GetInt("Coin"), 1234);
}

// Makes a file unwritable for this process: a plain mode for a normal user; as root, whom modes do
// not stop, the immutable attribute. False when neither works here.
bool MakeUnwritable(const fs::path& file) {
  if (geteuid() != 0) return chmod(file.c_str(), 0444) == 0;
  const std::string command = "chattr +i '" + file.string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

void MakeWritable(const fs::path& file) {
  if (geteuid() != 0) {
    chmod(file.c_str(), 0644);
  } else {
    const std::string command = "chattr -i '" + file.string() + "' 2>/dev/null";
    (void)std::system(command.c_str());
  }
}

TEST_F(StoreFaultTest, ReadOnlyFileIsRefusedForWritingAndLeftAsItWas) {
  {
    PrefsStore store(file_);
    store.SetInt("Coin", 120);
    ASSERT_TRUE(store.Save());
  }
  const std::string before = ReadBytes(file_);
  if (!MakeUnwritable(file_)) GTEST_SKIP() << "cannot make a file read-only here";
  try {
    PrefsStore store(file_);
    ADD_FAILURE() << "opened a read-only store for writing";
  } catch (const StoreError& e) {
    EXPECT_FALSE(e.IsDamaged());
    EXPECT_THAT(e.what(), HasSubstr("\"" + file_.string() + "\""));
    EXPECT_THAT(e.what(), HasSubstr("read-only"));
  }
  // The support tools still read it.
  EXPECT_EQ(PrefsStore(file_, PrefsStore::Access::kReadOnly).GetInt("Coin"), 120);
  MakeWritable(file_);
  EXPECT_EQ(ReadBytes(file_), before);
}

// Every connection opened while one lives may not grow its file: a disk that has just filled up.
class FullDisk {
 public:
  FullDisk() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Limit)); }
  ~FullDisk() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Limit)); }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  // A limit below the file's size keeps it at its size.
  static int Limit(sqlite3* db, char**, const sqlite3_api_routines*) {
    return sqlite3_exec(db, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr);
  }
};

TEST_F(StoreFaultTest, FullDiskFailsTheSaveKeepsTheWritesAndTheSavedValues) {
  {
    PrefsStore store(file_);
    store.SetInt("Coin", 55);
    ASSERT_TRUE(store.Save());
  }
  engine::log::ClearRecent();
  {
    FullDisk full;
    PrefsStore store(file_);
    store.SetInt("Coin", 70);
    store.SetString("LevelData", std::string(64 * 1024, 'x'));
    EXPECT_FALSE(store.Save());
    EXPECT_THAT(store.SaveFailure(), HasSubstr("full"));
    EXPECT_EQ(LogLinesWith("save failed"), 1);
    EXPECT_EQ(LogLinesWith(file_.string()), 1);
    EXPECT_EQ(store.GetInt("Coin"), 70) << "the held writes stay for a later save";
    EXPECT_FALSE(store.Save());
  }
  PrefsStore reopened(file_);
  EXPECT_EQ(reopened.GetInt("Coin"), 55) << "no part of the failed save reached the file";
  EXPECT_FALSE(reopened.HasKey("LevelData"));
  EXPECT_TRUE(reopened.Save());
  EXPECT_EQ(reopened.SaveFailure(), "");
}

TEST_F(StoreFaultTest, ReadOnlyAccessFailsASaveAndSaysWhy) {
  { PrefsStore(file_).SetInt("Coin", 1); }
  PrefsStore store(file_, PrefsStore::Access::kReadOnly);
  store.SetInt("Coin", 2);
  EXPECT_FALSE(store.Save());
  EXPECT_THAT(store.SaveFailure(), HasSubstr("readonly"));
}

// Files a support look must leave byte for byte as they were: its reads write nothing.
struct LookCase {
  const char* name;
  std::function<void(const fs::path& file)> make;
  const char* journalMode;  // "" for a file that holds no database yet
  int entries;
};

const LookCase kLookCases[] = {
    {"EmptyFile", [](const fs::path& f) { WriteBytes(f, ""); }, "", 0},
    {"StoreInRollbackMode",
     [](const fs::path& f) {
       {
         PrefsStore store(f);
         store.SetInt("Coin", 9);
         store.SetString("LevelData", "001,-1");
         EXPECT_TRUE(store.Save());
       }
       RawSql(f, "PRAGMA journal_mode = DELETE");
     },
     "delete", 2},
    {"StoreInWalMode",
     [](const fs::path& f) {
       PrefsStore store(f);
       store.SetInt("Coin", 9);
       EXPECT_TRUE(store.Save());
     },
     "wal", 1},
};

class ReadOnlyLookTest : public testing::TestWithParam<LookCase> {
 protected:
  store_test::ScratchFolder scratch_;
  const fs::path file_ = scratch_.Path() / "prefs.db";
};

TEST_P(ReadOnlyLookTest, ListsWithoutChangingTheFile) {
  GetParam().make(file_);
  const std::string before = ReadBytes(file_);
  {
    PrefsStore store(file_, PrefsStore::Access::kReadOnly);
    EXPECT_EQ(store.Entries().size(), static_cast<size_t>(GetParam().entries));
    EXPECT_EQ(store.GetInt("Coin", -1), GetParam().entries ? 9 : -1);
  }
  EXPECT_EQ(ReadBytes(file_), before);
  if (*GetParam().journalMode) {
    EXPECT_EQ(RawSql(file_, "PRAGMA journal_mode"), GetParam().journalMode);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyLookTest, testing::ValuesIn(kLookCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Values of an integer key that the game cannot read as its number, put there by hand or another
// tool; `shown` is how the warning quotes the stored value.
struct StrayIntCase {
  const char* name;
  const char* sql;
  const char* shown;
};

const StrayIntCase kStrayInts[] = {
    {"Word", "'abc'", "the text \"abc\""},
    {"DigitsAsText", "'42'", "the text \"42\""},
    {"EmptyText", "''", "the text \"\""},
    {"AboveThirtyTwoBits", "2147483648", "2147483648"},
    {"FarBelowThirtyTwoBits", "-1099511627776", "-1099511627776"},
};

class StrayIntTest : public testing::TestWithParam<StrayIntCase> {
 protected:
  store_test::ScratchFolder scratch_;
  const fs::path file_ = scratch_.Path() / "prefs.db";
};

TEST_P(StrayIntTest, ReadsTheDefaultWarnsOnceAndKeepsTheStoredValue) {
  { PrefsStore(file_).SetInt("Other", 1); }
  RawSql(file_, std::string("INSERT INTO prefs(key, value) VALUES('Coin', ") + GetParam().sql + ")");
  const std::string saved = RawSql(file_, "SELECT quote(value) FROM prefs WHERE key = 'Coin'");
  engine::log::ClearRecent();
  {
    PrefsStore store(file_);
    EXPECT_EQ(store.GetInt("Coin", 0), 0);
    EXPECT_EQ(store.GetInt("Coin", 0), 0);
    EXPECT_EQ(LogLinesWith(std::string("\"Coin\" holds ") + GetParam().shown), 1);
    EXPECT_EQ(LogLinesWith(file_.string()), 1);
    store.SetInt("Other", 2);
    EXPECT_TRUE(store.Save());
  }
  EXPECT_EQ(RawSql(file_, "SELECT quote(value) FROM prefs WHERE key = 'Coin'"), saved);
}

INSTANTIATE_TEST_SUITE_P(Values, StrayIntTest, testing::ValuesIn(kStrayInts),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StoreFaultTest, MissingIntKeyReadsItsDefaultWithoutAWarning) {
  PrefsStore store(file_);
  engine::log::ClearRecent();
  EXPECT_EQ(store.GetInt("Coin", 3), 3);
  EXPECT_EQ(LogLinesWith("\"Coin\""), 0);
}

}  // namespace
