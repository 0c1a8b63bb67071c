/*
 * Runs a PrefsStore against a real database file in a per-test scratch folder and checks what
 * reads, listings and the file itself show at each stage. Sets and deletes are held in the store
 * until Save, so many tests check the same expectations twice: on the store that made the writes,
 * then on one reopened from the file. Describe flattens a listing for comparison, while RawSql and
 * OnFile look at the file through a second SQLite connection, which sees only what was saved. A
 * first store is often closed by the end of its own block, so the next one must get its values
 * from disk.
 */
#include "engine/store/prefs_store.h"

#include "engine/core/log.h"
#include "store_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <variant>
#include <vector>

namespace {

using engine::PrefsStore;
using store_test::RawSql;
using testing::ElementsAre;

class PrefsStoreTest : public testing::Test {
 protected:
  store_test::ScratchFolder scratch_;
  // Built from scratch_, so it must stay declared after it: members are initialised in declaration
  // order.
  const std::filesystem::path file_ = scratch_.Path() / "prefs.db";
};

// "key=int:7" or "key=text:seven", so a whole listing compares (and prints) as one value.
std::vector<std::string> Describe(const std::vector<PrefsStore::Entry>& entries) {
  std::vector<std::string> lines;
  for (const auto& e : entries) {
    // The kind is part of the line, so the integer 42 and the text "42" give different strings and
    // a value that changed kind fails the comparison.
    lines.push_back(e.key + "=" + (e.isInt ? "int:" + std::to_string(e.intValue) : "text:" + e.text));
  }
  return lines;
}

TEST_F(PrefsStoreTest, NewFileIsAnEmptyStoreInWalMode) {
  PrefsStore store(file_);
  EXPECT_TRUE(std::filesystem::exists(file_));
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_TRUE(store.Save());
  // WAL mode is recorded in the database file, so a second connection that never asked for it
  // still reports it.
  EXPECT_EQ(RawSql(file_, "PRAGMA journal_mode"), "wal");
}

// The variant's alternative decides which setter and getter a sample goes through. Texts and keys
// with a NUL byte are built with an explicit length, because building them from a bare literal
// would stop at the NUL.
struct Sample {
  std::string key;
  std::variant<int, std::string> value;
};

// Extremes, SQL and CSV punctuation, non-ASCII, empty and NUL-bearing texts, and a text that looks
// like a number (it must come back as text, not be converted).
const std::vector<Sample> kSamples = {
    {"volume", 7},
    {"zero", 0},
    {"lowest", INT_MIN},
    {"highest", INT_MAX},
    {"quotes", std::string("it's \"quoted\"")},
    {"injection", std::string("x'); DROP TABLE prefs; --")},
    {"punctuation", std::string("a,b;c|d\\e%_")},
    {"unicode", std::string("Pinflick ピンフリック 🎯 é")},
    {"empty", std::string()},
    {"lines", std::string("one\ntwo\r\n\tthree")},
    {"embedded nul", std::string("a\0b", 3)},
    {"digits", std::string("42")},
    {"it's; a, \"key\" ✓", 5},
    {std::string("k\0ey", 4), std::string("nul in key")},
    {"", std::string("empty key")},
};

// Shared by the held, saved and reopened stages of the round trip, so the three must agree
// exactly.
void ExpectSamples(const PrefsStore& store) {
  for (const auto& sample : kSamples) {
    SCOPED_TRACE("key \"" + sample.key + "\"");
    EXPECT_TRUE(store.HasKey(sample.key));
    if (const int* number = std::get_if<int>(&sample.value)) {
      // No sample holds -99 or "default", so a getter that fell back cannot pass for one that
      // found the value. The getter of the other kind must fall back, even for the text "42".
      EXPECT_EQ(store.GetInt(sample.key, -99), *number);
      EXPECT_EQ(store.GetString(sample.key, "default"), "default");
    } else {
      EXPECT_EQ(store.GetString(sample.key, "default"), std::get<std::string>(sample.value));
      EXPECT_EQ(store.GetInt(sample.key, -99), -99);
    }
  }
  // The sample keys are distinct, so the counts match only if no key was merged with another and
  // no extra row appeared.
  EXPECT_EQ(store.Entries().size(), kSamples.size());
}

TEST_F(PrefsStoreTest, ValuesRoundTripHeldSavedAndReopened) {
  {
    PrefsStore store(file_);
    for (const auto& sample : kSamples) {
      if (const int* number = std::get_if<int>(&sample.value)) {
        store.SetInt(sample.key, *number);
      } else {
        store.SetString(sample.key, std::get<std::string>(sample.value));
      }
    }
    {
      // The inner braces end this trace before the next begins; otherwise failures after the save
      // would be labelled "held" as well.
      SCOPED_TRACE("held");
      ExpectSamples(store);
    }
    ASSERT_TRUE(store.Save());
    SCOPED_TRACE("saved");
    ExpectSamples(store);
  }
  SCOPED_TRACE("reopened");
  ExpectSamples(PrefsStore(file_));
}

TEST_F(PrefsStoreTest, EmptyViewIsStoredAsEmptyText) {
  {
    PrefsStore store(file_);
    // A default string_view has a null data pointer, which SQLite would bind as NULL rather than
    // as text. The key must still exist afterwards and read as "", not as the default.
    store.SetString("name", std::string_view());
    ASSERT_TRUE(store.Save());
  }
  PrefsStore store(file_);
  EXPECT_TRUE(store.HasKey("name"));
  EXPECT_EQ(store.GetString("name", "default"), "");
}

TEST_F(PrefsStoreTest, WritingTheOtherKindReplacesTheValue) {
  // Run on the store with unsaved replacements and again on a reopened one. The exact listing also
  // shows that a key holds one value, not one for each kind.
  const auto expectReplaced = [](const PrefsStore& store) {
    EXPECT_EQ(store.GetString("saved int", "none"), "now text");
    EXPECT_EQ(store.GetInt("saved int", -1), -1);
    EXPECT_EQ(store.GetInt("saved text", -1), 6);
    EXPECT_EQ(store.GetString("saved text", "none"), "none");
    EXPECT_EQ(store.GetString("held only", "none"), "last");
    EXPECT_THAT(Describe(store.Entries()),
                ElementsAre("held only=text:last", "saved int=text:now text", "saved text=int:6"));
  };
  {
    PrefsStore store(file_);
    store.SetInt("saved int", 5);
    store.SetString("saved text", "six");
    ASSERT_TRUE(store.Save());
    // Three replacements: a saved integer becomes text, a saved text becomes an integer, and "held
    // only" changes kind before it has ever been saved.
    store.SetString("saved int", "now text");
    store.SetInt("saved text", 6);
    store.SetInt("held only", 1);
    store.SetString("held only", "last");
    expectReplaced(store);
    ASSERT_TRUE(store.Save());
  }
  expectReplaced(PrefsStore(file_));
}

TEST_F(PrefsStoreTest, AbsentAndWrongKindKeysReadAsTheDefault) {
  PrefsStore store(file_);
  store.SetString("text", "42");
  store.SetInt("number", 42);
  ASSERT_TRUE(store.Save());
  // Another tool may have written a 64-bit integer; it does not fit a 32-bit read.
  RawSql(file_, "INSERT INTO prefs(key, value) VALUES('wide', 5000000000)");

  EXPECT_FALSE(store.HasKey("missing"));
  EXPECT_EQ(store.GetInt("missing", 9), 9);
  EXPECT_EQ(store.GetInt("missing"), 0);
  EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
  EXPECT_EQ(store.GetString("missing"), "");
  EXPECT_EQ(store.GetInt("text", 9), 9);
  EXPECT_EQ(store.GetString("number", "fallback"), "fallback");
  // 5000000000 cut to 32 bits would be 705032704, a plausible but wrong number, so the read must
  // give the default 9 instead. The listing below still shows the value in full.
  EXPECT_EQ(store.GetInt("wide", 9), 9);
  // The "wide" row was inserted by another connection after this store was opened, so the listing
  // has to take in the file's current rows.
  EXPECT_THAT(Describe(store.Entries()), ElementsAre("number=int:42", "text=text:42", "wide=int:5000000000"));
}

TEST_F(PrefsStoreTest, DeletedKeysAreGoneBeforeAndAfterSave) {
  {
    PrefsStore store(file_);
    store.SetInt("saved", 1);
    store.SetString("revived", "old");
    store.SetInt("kept", 3);
    ASSERT_TRUE(store.Save());

    // The last call on a key wins: "saved" loses its row, "revived" is deleted and then set again,
    // "held" is set and deleted without ever reaching the file, and deleting an unknown key does
    // nothing.
    store.DeleteKey("saved");
    store.DeleteKey("revived");
    store.SetString("revived", "new");
    store.SetInt("held", 2);
    store.DeleteKey("held");
    store.DeleteKey("never existed");
    EXPECT_FALSE(store.HasKey("saved"));
    EXPECT_EQ(store.GetInt("saved", -1), -1);
    EXPECT_FALSE(store.HasKey("held"));
    EXPECT_FALSE(store.HasKey("never existed"));
    EXPECT_THAT(Describe(store.Entries()), ElementsAre("kept=int:3", "revived=text:new"));
    ASSERT_TRUE(store.Save());
  }
  PrefsStore store(file_);
  EXPECT_THAT(Describe(store.Entries()), ElementsAre("kept=int:3", "revived=text:new"));
}

TEST_F(PrefsStoreTest, EntriesMergeHeldWritesInByteOrder) {
  PrefsStore store(file_);
  store.SetInt("b", 1);
  store.SetString("z", "saved");
  store.SetString("a10", "saved");
  ASSERT_TRUE(store.Save());
  // Byte order: upper case before lower, "a10" before "a2", and UTF-8 lead bytes (>= 0x80) last.
  store.SetString("\xc3\xa9t\xc3\xa9", "held");
  // With the held writes laid over the saved rows, "z" changes from text to 26, "b" drops out, and
  // "B", "a2" and the accented key are new. In bytes, 'B' is 0x42, 'a' 0x61 and 'z' 0x7a; "a10"
  // precedes "a2" because '1' is less than '2'.
  store.SetString("B", "held");
  store.SetInt("a2", 2);
  store.SetInt("z", 26);
  store.DeleteKey("b");
  EXPECT_THAT(Describe(store.Entries()),
              ElementsAre("B=text:held", "a10=text:saved", "a2=int:2", "z=int:26", "\xc3\xa9t\xc3\xa9=text:held"));
}

TEST_F(PrefsStoreTest, HeldWritesReachTheFileOnlyOnSave) {
  {
    PrefsStore store(file_);
    store.SetInt("score", 1);
    store.SetString("stays", "here");
    ASSERT_TRUE(store.Save());
    // One held change of each sort, an overwrite, a new key and a delete, so that closing the
    // store must drop all three.
    store.SetInt("score", 2);
    store.SetString("unsaved", "lost");
    store.DeleteKey("stays");
  }  // closed without Save
  {
    PrefsStore store(file_);
    EXPECT_THAT(Describe(store.Entries()), ElementsAre("score=int:1", "stays=text:here"));
    store.SetInt("score", 3);
    ASSERT_TRUE(store.Save());
  }
  EXPECT_EQ(PrefsStore(file_).GetInt("score"), 3);
}

// What the file holds, as another connection (the next run of the game) reads it.
std::string OnFile(const std::filesystem::path& file) {
  // The inner query fixes the key order before the rows are joined, which makes the result
  // comparable as one string. group_concat gives NULL over no rows, and coalesce turns that into
  // an empty text.
  return RawSql(file,
                "SELECT coalesce(group_concat(key || '=' || value, ' '), '') FROM (SELECT * FROM prefs ORDER BY key)");
}

TEST_F(PrefsStoreTest, AnActionsSavesLandTogetherAtItsEnd) {
  PrefsStore store(file_);
  store.SetInt("coins", 10);
  ASSERT_TRUE(store.Save());

  store.BeginAction();
  store.SetInt("coins", 60);
  EXPECT_TRUE(store.Save()) << "a save inside an action is held, not failed";
  store.BeginAction();  // a step of the action that is an action of its own elsewhere
  store.SetString("giftDay", "3/5/2026");
  EXPECT_TRUE(store.Save());
  // Closes only the inner action. Both saves have been asked for by now, yet the file must still
  // hold coins=10, because the outer action is open.
  EXPECT_TRUE(store.EndAction());
  EXPECT_EQ(OnFile(file_), "coins=10") << "nothing lands before the outermost action ends";
  EXPECT_EQ(store.GetInt("coins"), 60) << "reads see the held writes";
  // The outermost end carries out the saves held inside, so coins and giftDay land together.
  EXPECT_TRUE(store.EndAction());
  EXPECT_EQ(OnFile(file_), "coins=60 giftDay=3/5/2026");

  // An action that asked for no save leaves its writes held, as a write without a save would be.
  store.BeginAction();
  store.SetInt("coins", 70);
  // Ending without a save still returns true: nothing was asked for, so nothing failed. The 70
  // waits for the plain Save below.
  EXPECT_TRUE(store.EndAction());
  EXPECT_EQ(OnFile(file_), "coins=60 giftDay=3/5/2026");
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(OnFile(file_), "coins=70 giftDay=3/5/2026");
}

// A trigger from outside makes one row of the batch fail, as a full disk or a lock would.
TEST_F(PrefsStoreTest, FailedSaveWritesNothingAndKeepsTheWritesForARetry) {
  PrefsStore store(file_);
  store.SetInt("a", 1);
  ASSERT_TRUE(store.Save());
  RawSql(file_,
         "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'poison'"
         " BEGIN SELECT RAISE(ABORT, 'refused'); END");

  // "poison" falls between the other keys both in call order and in byte order, so a save that
  // wrote row by row without rolling back would leave some of them in the file.
  store.SetInt("a", 2);
  store.SetString("b", "x");
  store.SetInt("poison", 3);
  store.SetInt("z", 4);
  // Clears earlier lines, so the path found below must come from this failed Save.
  engine::log::ClearRecent();
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(engine::log::RecentContains(file_.string()));

  // Nothing of the batch landed, and the store let go of its write lock: this write gets through.
  EXPECT_EQ(RawSql(file_, "SELECT group_concat(key || '=' || value) FROM prefs"), "a=1");
  RawSql(file_, "DROP TRIGGER refuse");

  // The failed batch is still held, so reads keep giving 2 while the file says 1, and the next
  // Save needs no repeated Set calls.
  EXPECT_EQ(store.GetInt("a"), 2);
  EXPECT_TRUE(store.Save());
  EXPECT_THAT(Describe(PrefsStore(file_).Entries()), ElementsAre("a=int:2", "b=text:x", "poison=int:3", "z=int:4"));
}

}  // namespace
