// The values the whole game shares through the player's store: each read goes to the store, each
// write reaches the disk before it returns.
#include "game/core/GameManager.h"
#include "game/core/TarvoGameManager.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using game_test::InstalledStore;
using game_test::ScratchFolder;
using pinflick::GameManager;
using pinflick::TarvoGameManager;

struct IntStatic {
  const char* key;
  int (*get)();
  void (*set)(int);
  int* mirror;  // the static the game reads between store reads
  int absent;   // what a read gives while the store has no value
};

const IntStatic kIntStatics[] = {
    {"Coin", &TarvoGameManager::Coin, &TarvoGameManager::SetCoin, &TarvoGameManager::coin, 0},
    {"Gold", &TarvoGameManager::Gold, &TarvoGameManager::SetGold, &TarvoGameManager::gold, 0},
    {"CurrentLevel", &GameManager::CurrentLevel, &GameManager::SetCurrentLevel, &GameManager::currentLevel, 1},
};

class StoredIntTest : public testing::TestWithParam<IntStatic> {
 protected:
  ScratchFolder scratch_;
  InstalledStore prefs_{scratch_.Path() / "prefs.db"};
};

TEST_P(StoredIntTest, AbsentKeyReadsItsDefault) {
  const IntStatic& s = GetParam();
  *s.mirror = 4242;
  EXPECT_EQ(s.get(), s.absent);
  EXPECT_EQ(*s.mirror, s.absent);
  EXPECT_FALSE(prefs_.store().HasKey(s.key)) << "a read must not write the default";
}

TEST_P(StoredIntTest, ReadReturnsWhatAnotherWriterStored) {
  const IntStatic& s = GetParam();
  s.set(3);
  {
    // Another connection to the same file (the support command, a second copy of the game).
    auto other = prefs_.Reopen();
    other->SetInt(s.key, 78);
    ASSERT_TRUE(other->Save());
  }
  EXPECT_EQ(s.get(), 78);
  EXPECT_EQ(*s.mirror, 78);

  // Other game code writing through PlayerPrefs, not yet saved.
  engine::PlayerPrefs::SetInt(s.key, 77);
  EXPECT_EQ(s.get(), 77);
  EXPECT_EQ(*s.mirror, 77);
}

TEST_P(StoredIntTest, WriteIsSavedAtOnce) {
  const IntStatic& s = GetParam();
  for (int value : {-5, 0, 250, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(value);
    s.set(value);
    EXPECT_EQ(*s.mirror, value);
    EXPECT_EQ(s.get(), value);
    EXPECT_EQ(prefs_.Reopen()->GetInt(s.key, 999), value);
  }
}

INSTANTIATE_TEST_SUITE_P(Statics, StoredIntTest, testing::ValuesIn(kIntStatics),
                         [](const testing::TestParamInfo<IntStatic>& p) { return std::string(p.param.key); });

class CurrentCharIdTest : public testing::Test {
 protected:
  ScratchFolder scratch_;
  InstalledStore prefs_{scratch_.Path() / "prefs.db"};
};

TEST_F(CurrentCharIdTest, AbsentKeyReadsTheFirstBall) {
  GameManager::currentCharId = "stale";
  EXPECT_EQ(GameManager::CurrentCharId(), "001");
  EXPECT_EQ(GameManager::currentCharId, "001");
}

TEST_F(CurrentCharIdTest, ReadReturnsWhatAnotherWriterStored) {
  GameManager::SetCurrentCharId("002");
  {
    auto other = prefs_.Reopen();
    other->SetString("CurrentCharId", "003");
    ASSERT_TRUE(other->Save());
  }
  EXPECT_EQ(GameManager::CurrentCharId(), "003");
}

TEST_F(CurrentCharIdTest, WriteIsSavedAtOnce) {
  GameManager::SetCurrentCharId("002");
  EXPECT_EQ(GameManager::currentCharId, "002");
  EXPECT_EQ(prefs_.Reopen()->GetString("CurrentCharId", "none"), "002");
}

}  // namespace
