/*
 * Feeds PrefsStore files that are not usable stores and checks that their bytes survive. Each
 * damage case writes one bad file, the fixture snapshots it, and two tests then open it: the plain
 * constructor must throw and leave it in place, while OpenOrRecover must move it aside and return
 * an empty store. The remaining tests cover the edges of recovery: sound files, journals, repeated
 * recoveries and a path that cannot be reached. Aside files are found by their name pattern and
 * compared by content.
 */
#include "engine/store/prefs_store.h"

#include "store_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::PrefsStore;
using engine::StoreError;
using store_test::RandomBytes;
using store_test::RawSql;
using store_test::ReadBytes;
using store_test::WriteBytes;
using testing::HasSubstr;

// A real store big enough to span many pages, checkpointed into the file by closing it.
std::string SoundStoreBytes(const fs::path& scratch) {
  const fs::path file = scratch / "sound.db";
  {
    PrefsStore store(file);
    // 400 values of 300 bytes make 120000 bytes of text, about 29 pages of 4096 bytes, so the
    // middle of the file lies well past the header.
    for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(300, 'a' + i % 26));
    EXPECT_TRUE(store.Save());
  }
  std::string bytes = ReadBytes(file);
  // Callers pass the folder that also holds the file under test, so the helper store is removed
  // and just its bytes go on.
  fs::remove(file);
  return bytes;
}

struct DamageCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::function<void(const fs::path& file, const fs::path& scratch)> make;
};

const DamageCase kDamageCases[] = {
    {"RandomBytes", [](const fs::path& file, const fs::path&) { WriteBytes(file, RandomBytes(8192, 1)); }},
    {"TextFile", [](const fs::path& file, const fs::path&) { WriteBytes(file, "volume = 7\nmusic = on\n"); }},
    {"SqliteHeaderThenNoise",
     [](const fs::path& file, const fs::path&) {
       // The literal has 15 characters; the length 16 takes in its terminating zero, which belongs
       // to SQLite's header string. With the noise the file is 4096 bytes long.
       WriteBytes(file, std::string("SQLite format 3", 16) + RandomBytes(4080, 2));
     }},
    {"TruncatedStore",
     [](const fs::path& file, const fs::path& scratch) {
       const std::string bytes = SoundStoreBytes(scratch);
       // The extra 1000 bytes make the cut fall inside a page. A store of 30 pages of 4096 bytes
       // has 122880 bytes and is cut at 62440, 1000 bytes into its 16th page.
       WriteBytes(file, bytes.substr(0, bytes.size() / 2 + 1000));
     }},
    {"OverwrittenPage",
     [](const fs::path& file, const fs::path& scratch) {
       std::string bytes = SoundStoreBytes(scratch);
       // Replaces as many bytes as it removes, so the length and the header stay right and the
       // damage is in the middle alone.
       bytes.replace(bytes.size() / 2, 4096, RandomBytes(4096, 3));
       WriteBytes(file, bytes);
     }},
    {"ForeignDatabase",
     [](const fs::path& file, const fs::path&) {
       // A valid SQLite database, so it must be refused for what it contains rather than for
       // broken pages.
       RawSql(file, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('ada', 900)");
     }},
    {"PrefsTableOfAnotherLayout",
     [](const fs::path& file, const fs::path&) {
       // The table name matches, but its columns are name and data instead of key and value, so
       // finding a table called prefs is not enough.
       RawSql(file,
              "PRAGMA application_id = 1346784331; PRAGMA user_version = 1;"
              "CREATE TABLE prefs(name TEXT, data BLOB)");
     }},
};

class DamagedStoreTest : public testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override {
    GetParam().make(file_, scratch_.Path());
    // Taken before any store opens the file, as the reference for both tests.
    damaged_ = ReadBytes(file_);
  }

  store_test::ScratchFolder scratch_;
  // Initialised from scratch_, so it must be declared after it.
  const fs::path file_ = scratch_.Path() / "prefs.db";
  std::string damaged_;
};

// "prefs.db.damaged-YYYYmmdd-HHMMSS", optionally followed by "-N".
bool IsAsideName(std::string_view name) {
  const auto digits = [](std::string_view s) {
    // Refusing an empty string makes a name that ends in a bare "-" fail.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  constexpr std::string_view prefix = "prefs.db.damaged-";
  if (!name.starts_with(prefix)) return false;
  const std::string_view stamp = name.substr(prefix.size());
  // The length test comes first because the later ones index up to position 14. "12345678-123456"
  // passes: eight digits, a dash at index 8, six digits. The digits are not checked as a calendar
  // date.
  if (stamp.size() < 15 || !digits(stamp.substr(0, 8)) || stamp[8] != '-' || !digits(stamp.substr(9, 6))) return false;
  // A counter such as "-2" is accepted, while "-wal" and "-shm" are not digits, which keeps
  // journals out of AsideFiles.
  return stamp.size() == 15 || (stamp[15] == '-' && digits(stamp.substr(16)));
}

// Files in `folder` that a recovery set aside, journals excepted.
std::vector<fs::path> AsideFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (IsAsideName(entry.path().filename().string())) found.push_back(entry.path());
  }
  // Directory iteration has no fixed order.
  std::sort(found.begin(), found.end());
  return found;
}

TEST_P(DamagedStoreTest, ConstructorThrowsNamingTheFileAndLeavesItAsFound) {
  try {
    PrefsStore store(file_);
    ADD_FAILURE() << "opened a damaged store";
  } catch (const StoreError& error) {
    EXPECT_TRUE(error.IsDamaged()) << error.what();
    EXPECT_THAT(error.what(), HasSubstr(file_.string()));
  }
  // Runs after the catch, so it also shows that the failed open wrote nothing to the file.
  EXPECT_EQ(ReadBytes(file_), damaged_);
}

TEST_P(DamagedStoreTest, OpenOrRecoverKeepsItAsideAndStartsFresh) {
  std::string warning;
  auto store = PrefsStore::OpenOrRecover(file_, &warning);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->Entries().empty());

  const auto aside = AsideFiles(scratch_.Path());
  // Must stop the test on failure, since aside[0] is read next.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(aside[0]), damaged_);
  EXPECT_THAT(warning, HasSubstr(file_.string()));
  EXPECT_THAT(warning, HasSubstr(aside[0].string()));

  store->SetInt("fresh", 1);
  ASSERT_TRUE(store->Save());
  // Closes the store first, so the value read below comes from the file and not from this object.
  store.reset();
  EXPECT_EQ(PrefsStore(file_).GetInt("fresh"), 1);
}

// Runs both tests on each of the seven cases, 14 tests in all.
INSTANTIATE_TEST_SUITE_P(Files, DamagedStoreTest, testing::ValuesIn(kDamageCases),
                         [](const auto& test) { return std::string(test.param.name); });

class RecoveryTest : public testing::Test {
 protected:
  store_test::ScratchFolder scratch_;
  const fs::path file_ = scratch_.Path() / "prefs.db";
};

TEST_F(RecoveryTest, SoundFilesAreOpenedWithoutWarning) {
  // A file of zero bytes counts as a new store, not as damage.
  WriteBytes(file_, "");
  // A leftover text shows that a successful open clears the warning.
  std::string warning = "stale";
  auto store = PrefsStore::OpenOrRecover(file_, &warning);
  EXPECT_EQ(warning, "");
  store->SetInt("volume", 4);
  ASSERT_TRUE(store->Save());
  store.reset();

  warning = "stale";
  store = PrefsStore::OpenOrRecover(file_, &warning);
  EXPECT_EQ(warning, "");
  EXPECT_EQ(store->GetInt("volume"), 4);
  EXPECT_TRUE(AsideFiles(scratch_.Path()).empty());
}

// A fresh store must not start beside the old store's journals, which it would try to replay.
TEST_F(RecoveryTest, JournalFilesGoAsideWithTheStore) {
  const fs::path wal = file_.string() + "-wal";
  const fs::path shm = file_.string() + "-shm";
  WriteBytes(file_, RandomBytes(4096, 4));
  WriteBytes(wal, RandomBytes(5000, 5));
  WriteBytes(shm, RandomBytes(32768, 6));

  // The warning pointer may be null. The returned store is a temporary, closed at the end of this
  // statement.
  ASSERT_NE(PrefsStore::OpenOrRecover(file_, nullptr), nullptr);

  const auto aside = AsideFiles(scratch_.Path());
  ASSERT_EQ(aside.size(), 1u);
  // Journals take the aside name plus their own suffix, so they still belong to the store they
  // came with.
  EXPECT_EQ(ReadBytes(aside[0].string() + "-wal"), RandomBytes(5000, 5));
  // The -shm is SQLite's index of the WAL, rebuilt on open; only its going along matters.
  EXPECT_TRUE(fs::exists(aside[0].string() + "-shm"));
}

TEST_F(RecoveryTest, LaterRecoveriesNeverOverwriteAnEarlierOne) {
  // Usually within one second, so the names need the -2, -3 suffixes.
  std::vector<std::string> damaged;
  for (unsigned round = 0; round < 3; ++round) {
    // A different seed each round gives each file its own content, so an overwritten one would be
    // missed below.
    damaged.push_back(RandomBytes(4096, 10 + round));
    WriteBytes(file_, damaged.back());
    std::string warning;
    ASSERT_NE(PrefsStore::OpenOrRecover(file_, &warning), nullptr);
    EXPECT_FALSE(warning.empty());
  }
  std::vector<std::string> kept;
  for (const auto& aside : AsideFiles(scratch_.Path())) kept.push_back(ReadBytes(aside));
  EXPECT_THAT(kept, testing::UnorderedElementsAreArray(damaged));
}

TEST_F(RecoveryTest, UnreachableFileIsNotTakenForDamage) {
  const fs::path file = scratch_.Path() / "no such folder" / "prefs.db";
  try {
    PrefsStore store(file);
    ADD_FAILURE() << "opened a store in a missing folder";
  } catch (const StoreError& error) {
    EXPECT_FALSE(error.IsDamaged()) << error.what();
    EXPECT_THAT(error.what(), HasSubstr(file.string()));
  }
  std::string warning;
  // Recovery is for damage alone: other errors pass through to the caller, with no warning set and
  // no folder created.
  EXPECT_THROW(PrefsStore::OpenOrRecover(file, &warning), StoreError);
  EXPECT_EQ(warning, "");
  EXPECT_FALSE(fs::exists(file.parent_path()));
}

}  // namespace
