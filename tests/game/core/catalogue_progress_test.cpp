// The catalogue (TemplateManager) and the player's progress over it (DataManager), on a catalogue
// of two balls, "001" unlocked and "002" locked, and the 91 levels "001".."091".
#include "game/core/DataManager.h"
#include "game/core/TarvoGameManager.h"
#include "game/core/TemplateManager.h"
#include "engine/audio/listener.h"
#include "engine/data/data_error.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "game_test_support.h"
#include "game_world.h"
#include "log_lines.h"
#include "game/playfield/BowlingBall.h"
#include "game/playfield/LevelConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using game_test::InstalledStore;
using game_test::ParseRecord;
using game_test::ScratchFolder;
namespace fs = std::filesystem;
using pinflick::DataManager;
using pinflick::TarvoGameManager;
using pinflick::TemplateManager;
using pinflick::ThreeDigitId;

// Ids run from "001" to "091". The tests below use "099" and "123" as ids outside the catalogue
// and 92 as the first index past its end, so a change here has to keep those outside.
constexpr int kLevels = 91;

// Shared set-up for the tests on the 91-level catalogue. Nothing is loaded by the fixture itself:
// a test calls LoadProgress, or AddCatalogue first when it needs its own balls, and then compares
// what DataManager answers with what Saved reads back.
class CatalogueTest : public testing::Test {
 protected:
  // The volume is a static that outlives a test, and loading the progress sets it from the stored
  // sound setting. It is reset on both sides so that a muted case can't leak into the next test.
  CatalogueTest() { engine::AudioListener::volume = 1.0f; }
  ~CatalogueTest() override { engine::AudioListener::volume = 1.0f; }

  // The catalogue object, as the game scene has it before the progress loads.
  TemplateManager* AddCatalogue(std::vector<pinflick::PlayerData> balls = {
                                    game_test::Ball("001", true, "Balls/Ball_001"),
                                    game_test::Ball("002", false, "Balls/Ball_002")}) {
    // The lists are filled only after the component has been added, so nothing the component does
    // while it is being added can see them.
    auto* catalogue = world_.Add<TemplateManager>("TemplateManager");
    catalogue->playerTemplates = std::move(balls);
    // Level n lands at index n - 1: level 7 is "Levels/007" at index 6.
    for (int n = 1; n <= kLevels; ++n) catalogue->levelTemplates.emplace_back("Levels/" + ThreeDigitId(n));
    return catalogue;
  }

  // Stores the records (held and saved, as an earlier run left them), then loads the progress.
  DataManager* LoadProgress(const std::map<std::string, std::string>& stored = {}) {
    // The records have to be in the store before DataManager is added below, because that is when
    // they are read.
    for (const auto& [key, value] : stored) engine::PlayerPrefs::SetString(key, value);
    EXPECT_TRUE(engine::PlayerPrefs::Save());
    // DataManager combines the records with the catalogue, so a catalogue has to exist first. The
    // default one is added only when the test has not put its own in place.
    if (!TemplateManager::instance) AddCatalogue();
    // Tests query the result right after this returns, without running a frame, so the progress
    // has to load while the component is being added.
    return world_.Add<DataManager>("DataManager");
  }

  // A record as the next run of the game reads it from the file.
  std::map<std::string, std::string> Saved(const std::string& key) {
    // Reading through a reopened store rather than PlayerPrefs makes a value that was set but
    // never saved fail here.
    const std::string text = prefs_.Reopen()->GetString(key, "");
    EXPECT_FALSE(text.empty()) << key << " was not saved";
    // Entries are joined by ";" with none after the last, as in "001,True;002,False".
    EXPECT_NE(text.back(), ';') << key << ": \"" << text << "\"";
    return ParseRecord(text);
  }

  // The order of these three members matters. The store's file lies in the scratch folder, so the
  // folder is made first; destruction runs the other way, so the world goes before the store and
  // the store before its folder.
  ScratchFolder scratch_;
  InstalledStore prefs_{scratch_.Path() / "prefs.db"};
  game_test::GameWorld world_{game_test::CatalogueContent()};
};

// The level record a new player gets: "-1" marks an unlocked level and "-999" a locked one, so
// only "001" is open. The values are text because ParseRecord returns text.
std::map<std::string, std::string> FreshLevels() {
  std::map<std::string, std::string> levels;
  for (int n = 1; n <= kLevels; ++n) levels[ThreeDigitId(n)] = n == 1 ? "-1" : "-999";
  return levels;
}

// With no records stored, loading takes each value from the catalogue and also writes it out: the
// file already holds all three records before any change is made.
TEST_F(CatalogueTest, FreshStoreGetsTheWholeCatalogue) {
  DataManager* data = LoadProgress();
  ASSERT_EQ(DataManager::Instance.get(), data);

  EXPECT_EQ(Saved("LevelData"), FreshLevels());
  // The flags are written as "True" and "False" with a capital, the one spelling that
  // CharacterFlagTest shows to unlock a ball.
  EXPECT_EQ(Saved("Characters"), (std::map<std::string, std::string>{{"001", "True"}, {"002", "False"}}));
  EXPECT_EQ(Saved("CharacterAds"), (std::map<std::string, std::string>{{"001", "0"}, {"002", "0"}}));

  EXPECT_TRUE(data->IsLevelUnLockById("001"));
  EXPECT_FALSE(data->IsLevelUnLockById("002"));
  EXPECT_TRUE(data->IsCharacterUnLockById("001"));
  EXPECT_FALSE(data->IsCharacterUnLockById("002"));
  EXPECT_EQ(data->GetUnlockCharacterNum(), 1);
}

// A stored level value, as read back through the progress.
struct LevelValueCase {
  // Kept as text so it can be pasted into the record and compared with the saved entry; the test
  // converts it for the number GetLevelStarById should return.
  std::string value;
  bool unlocked;
};

class LevelValueTest : public CatalogueTest, public testing::WithParamInterface<LevelValueCase> {};

TEST_P(LevelValueTest, StoredValueDecidesTheLock) {
  const LevelValueCase& c = GetParam();
  DataManager* data = LoadProgress({{"LevelData", "001,-1;002," + c.value}});
  EXPECT_EQ(data->IsLevelUnLockById("002"), c.unlocked);
  // The star getter returns the stored number as it is, so a locked level gives -999 and an
  // unlocked one may give -1. Callers can't take the result as a count of stars without checking
  // the lock.
  EXPECT_EQ(data->GetLevelStarById("002"), std::stoi(c.value));
  EXPECT_EQ(Saved("LevelData").at("002"), c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, LevelValueTest,
                         testing::Values(LevelValueCase{"-1", true}, LevelValueCase{"1", true},
                                         LevelValueCase{"2", true}, LevelValueCase{"3", true},
                                         LevelValueCase{"-999", false}),
                         [](const testing::TestParamInfo<LevelValueCase>& p) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the minus sign becomes "M": "-999" gives "ValueM999".
                           std::string name = "Value" + p.param.value;
                           for (char& ch : name) ch = ch == '-' ? 'M' : ch;
                           return name;
                         });

// An id that is in neither the catalogue nor the record is answered with false rather than an
// error, and so is an empty id.
TEST_F(CatalogueTest, LevelMissingFromTheTableIsLocked) {
  DataManager* data = LoadProgress();
  EXPECT_FALSE(data->IsLevelUnLockById("123"));
  EXPECT_FALSE(data->IsLevelUnLockById(""));
}

// The record is laid over the catalogue's values entry by entry. With only "005,2" stored, "005"
// becomes 2 while "001" stays -1 and "006" stays -999, and the save then holds all 91 levels, not
// just the stored one.
TEST_F(CatalogueTest, StoredLevelEntryOverridesTheCatalogue) {
  DataManager* data = LoadProgress({{"LevelData", "005,2"}});
  EXPECT_TRUE(data->IsLevelUnLockById("005"));
  EXPECT_EQ(data->GetLevelStarById("005"), 2);
  EXPECT_TRUE(data->IsLevelUnLockById("001")) << "levels the record does not name keep the catalogue's value";
  EXPECT_FALSE(data->IsLevelUnLockById("006"));

  auto expected = FreshLevels();
  expected["005"] = "2";
  EXPECT_EQ(Saved("LevelData"), expected);
}

// Entries are matched by id, not by position: "091" comes first in this record and "002" comes
// before "001" in the other two.
TEST_F(CatalogueTest, StoredRecordsDoNotDependOnEntryOrder) {
  DataManager* data = LoadProgress({{"LevelData", "091,3;010,-1;001,2;005,-999;004,1"},
                                    {"Characters", "002,True;001,True"},
                                    {"CharacterAds", "002,4;001,1"}});
  EXPECT_EQ(data->GetLevelStarById("091"), 3);
  EXPECT_EQ(data->GetLevelStarById("010"), -1);
  EXPECT_EQ(data->GetLevelStarById("001"), 2);
  EXPECT_EQ(data->GetLevelStarById("005"), -999);
  EXPECT_EQ(data->GetLevelStarById("004"), 1);
  EXPECT_TRUE(data->IsCharacterUnLockById("002"));
  EXPECT_EQ(data->GetCharacterAdsNumById("002"), 4);
  EXPECT_EQ(data->GetCharacterAdsNumById("001"), 1);
  // All five stored ids are in the catalogue, so they replace entries and the total stays at 91.
  EXPECT_EQ(Saved("LevelData").size(), static_cast<size_t>(kLevels));
}

// Neither level "099" nor ball "007" is in the catalogue. Their entries still count and are
// written back, so progress on content that the present catalogue lacks is not lost.
TEST_F(CatalogueTest, EntryForAnIdOutsideTheCatalogueIsKept) {
  DataManager* data = LoadProgress({{"LevelData", "001,-1;099,-1"}, {"Characters", "007,True"}});
  EXPECT_TRUE(data->IsLevelUnLockById("099"));
  EXPECT_EQ(Saved("LevelData").at("099"), "-1");
  EXPECT_EQ(Saved("Characters").at("007"), "True");

  // Later saves still carry it.
  data->UnLockLevelById("002");
  data->UnLockCharacterById("002");
  auto levels = Saved("LevelData");
  EXPECT_EQ(levels.at("099"), "-1");
  EXPECT_EQ(levels.at("002"), "-1");
  // The 91 catalogue levels plus "099" make 92; unlocking "002" changes an entry that was already
  // there.
  EXPECT_EQ(levels.size(), static_cast<size_t>(kLevels + 1));
  EXPECT_EQ(Saved("Characters").at("007"), "True");
}

// Each change is looked up in the reopened file straight after the call, with no separate save by
// the test.
TEST_F(CatalogueTest, ChangesAreSavedAtOnce) {
  DataManager* data = LoadProgress();
  data->SetLevelStarById("002", 3);
  EXPECT_EQ(Saved("LevelData").at("002"), "3");
  // Unlocking writes -1 whatever the level held before, so the 3 stars set just above are
  // replaced. Calling it on a level already won would discard its stars.
  data->UnLockLevelById("002");
  EXPECT_EQ(data->GetLevelStarById("002"), -1);
  EXPECT_EQ(Saved("LevelData").at("002"), "-1");

  data->UnLockCharacterById("002");
  EXPECT_EQ(Saved("Characters").at("002"), "True");
  EXPECT_EQ(data->GetUnlockCharacterNum(), 2);
  // Each call adds one to the stored count, so two calls take the fresh 0 to 2.
  data->AddCharacterAdsNumById("002");
  data->AddCharacterAdsNumById("002");
  EXPECT_EQ(Saved("CharacterAds").at("002"), "2");
}

// "many" is not a number and counts as 0, so the first ad makes it 1. The damage stays within that
// entry: "002" keeps its 3.
TEST_F(CatalogueTest, UnreadableAdCountStartsFromZero) {
  DataManager* data = LoadProgress({{"CharacterAds", "001,many;002,3"}});
  EXPECT_EQ(data->GetCharacterAdsNumById("001"), 0);
  data->AddCharacterAdsNumById("001");
  EXPECT_EQ(Saved("CharacterAds"), (std::map<std::string, std::string>{{"001", "1"}, {"002", "3"}}));
}

struct CharacterFlagCase {
  const char* name;
  std::string stored;  // the "Characters" record
  bool ball002Unlocked;
};

// The stored records name only ball "002", which the catalogue locks, so a case comes out unlocked
// only through the record. Ball "001" is not named and has to stay unlocked from the catalogue.
class CharacterFlagTest : public CatalogueTest, public testing::WithParamInterface<CharacterFlagCase> {};

TEST_P(CharacterFlagTest, OnlyTheExactTrueUnlocks) {
  DataManager* data = LoadProgress({{"Characters", GetParam().stored}});
  EXPECT_EQ(data->IsCharacterUnLockById("002"), GetParam().ball002Unlocked);
  EXPECT_TRUE(data->IsCharacterUnLockById("001"));
}

INSTANTIATE_TEST_SUITE_P(Records, CharacterFlagTest,
                         testing::Values(CharacterFlagCase{"StoredTrue", "002,True", true},
                                         CharacterFlagCase{"StoredLowerCaseTrue", "002,true", false},
                                         CharacterFlagCase{"StoredUpperCaseTrue", "002,TRUE", false},
                                         CharacterFlagCase{"StoredOne", "002,1", false},
                                         CharacterFlagCase{"StoredFalse", "002,False", false},
                                         CharacterFlagCase{"NotStored", "", false}),
                         [](const testing::TestParamInfo<CharacterFlagCase>& p) { return std::string(p.param.name); });

// One stored setting and the whole state expected after loading. All four results are checked in
// each case, so a setting that disturbs another one shows up; with no stored value the key is not
// used.
struct SettingCase {
  const char* name;
  const char* key;
  std::optional<int> stored;
  bool soundOff, batterySave, vibrate;
  float volume;
};

class SettingTest : public CatalogueTest, public testing::WithParamInterface<SettingCase> {};

TEST_P(SettingTest, StoredSettingsReachTheGame) {
  const SettingCase& c = GetParam();
  // The opposite of what is expected, so that a setting left alone shows.
  TarvoGameManager::SoundOff = !c.soundOff;
  // These are statics that keep their values between tests, so without this step a value left over
  // from an earlier case could pass for a loaded one.
  TarvoGameManager::BatterySave = !c.batterySave;
  TarvoGameManager::Vibrate = !c.vibrate;
  // The cases expect a volume of either 0 or 1, and the 0.5 only tells those two apart to pick the
  // other one.
  engine::AudioListener::volume = c.volume > 0.5f ? 0.0f : 1.0f;
  // Set before LoadProgress, which saves the store and then loads the settings from it.
  if (c.stored) engine::PlayerPrefs::SetInt(c.key, *c.stored);
  LoadProgress();
  EXPECT_EQ(TarvoGameManager::SoundOff, c.soundOff);
  EXPECT_EQ(TarvoGameManager::BatterySave, c.batterySave);
  EXPECT_EQ(TarvoGameManager::Vibrate, c.vibrate);
  EXPECT_EQ(engine::AudioListener::volume, c.volume);
}

// The first case fixes the defaults: sound on, battery saving off and vibration on. Vibration is
// the one that is on without a stored value, so it takes a stored 0 to turn it off.
INSTANTIATE_TEST_SUITE_P(Settings, SettingTest,
                         testing::Values(SettingCase{"NothingStored", "", std::nullopt, false, false, true, 1.0f},
                                         SettingCase{"SoundOff", "SoundOff", 1, true, false, true, 0.0f},
                                         SettingCase{"SoundOn", "SoundOff", 0, false, false, true, 1.0f},
                                         SettingCase{"BatterySave", "BatterySave", 1, false, true, true, 1.0f},
                                         SettingCase{"VibrateOff", "Vibrate", 0, false, false, false, 1.0f},
                                         SettingCase{"VibrateOn", "Vibrate", 1, false, false, true, 1.0f}),
                         [](const testing::TestParamInfo<SettingCase>& p) { return std::string(p.param.name); });

// The catalogue's instancing ----------------------------------------------------------------------

struct BallCase {
  const char* name;
  std::string id;
  // The name of the instantiated object, which in this content is the last part of the ball's
  // path: "Balls/Ball_001" gives "Ball_001".
  std::string expectedObject;
};

class PlayerObjTest : public CatalogueTest, public testing::WithParamInterface<BallCase> {};

// Two balls share the id "002", and the list is searched from the front, so "Ball_002" wins over
// "Ball_002_Late". Ids are compared as text: "2" does not match "002", and an id that matches
// nothing gets the first ball in the list instead of null.
TEST_P(PlayerObjTest, InstantiatesTheFirstMatchingBall) {
  TemplateManager* catalogue =
      AddCatalogue({game_test::Ball("001", true, "Balls/Ball_001"), game_test::Ball("002", false, "Balls/Ball_002"),
                    game_test::Ball("002", false, "Balls/Ball_002_Late")});
  pinflick::BowlingBall* ball = catalogue->GetPlayerObj(GetParam().id);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->gameObject().name(), GetParam().expectedObject);
  EXPECT_EQ(ball->gameObject().scene(), &world_.scene()) << "the ball is live";
}

INSTANTIATE_TEST_SUITE_P(Ids, PlayerObjTest,
                         testing::Values(BallCase{"First", "001", "Ball_001"}, BallCase{"Second", "002", "Ball_002"},
                                         BallCase{"UnknownId", "999", "Ball_001"}, BallCase{"EmptyId", "", "Ball_001"},
                                         BallCase{"IdWithoutLeadingZeros", "2", "Ball_001"}),
                         [](const testing::TestParamInfo<BallCase>& p) { return std::string(p.param.name); });

struct LevelCase {
  const char* name;
  // Counted from 1, unlike the entry number that LevelEntry takes: index 45 is the catalogue's
  // entry 44.
  int index;
  std::string expectedId;
};

class LevelObjTest : public CatalogueTest, public testing::WithParamInterface<LevelCase> {};

// An index outside 1 to 91 is moved to the nearer end instead of failing: 0 and -3 give "001",
// while 92 and 500 give "091". A stored current level can therefore outlast a shrunken catalogue.
TEST_P(LevelObjTest, InstantiatesTheLevelOrTheNearestOne) {
  TemplateManager* catalogue = AddCatalogue();
  pinflick::LevelConfig* level = catalogue->GetLevelObj(GetParam().index);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->levelId, GetParam().expectedId);
  EXPECT_EQ(level->gameObject().scene(), &world_.scene());
}

INSTANTIATE_TEST_SUITE_P(Indices, LevelObjTest,
                         testing::Values(LevelCase{"First", 1, "001"}, LevelCase{"Middle", 45, "045"},
                                         LevelCase{"Last", 91, "091"}, LevelCase{"Zero", 0, "001"},
                                         LevelCase{"Negative", -3, "001"}, LevelCase{"OneTooFar", 92, "091"},
                                         LevelCase{"FromALargerCatalogue", 500, "091"}),
                         [](const testing::TestParamInfo<LevelCase>& p) { return std::string(p.param.name); });

// A level's template is read when the level is played and kept only while it is the one played
// last: a reset on it reads nothing, playing another level lets it go.
TEST_F(CatalogueTest, APlayedLevelIsKeptOnlyUntilAnotherIsPlayed) {
  TemplateManager* catalogue = AddCatalogue();
  engine::Resources& resources = world_.resources();
  ASSERT_NE(catalogue->GetLevelObj(1), nullptr);
  // A weak pointer is used so that the test itself does not keep the template alive. A shared one
  // here would make the check for its release fail every time.
  const std::weak_ptr<const engine::Template> first = resources.LoadTemplate("Levels/001");
  ASSERT_NE(catalogue->GetLevelObj(1), nullptr);
  // While the template is held, loading it again returns the same object. Had it been let go,
  // lock() would give null and the comparison would fail.
  EXPECT_EQ(resources.LoadTemplate("Levels/001"), first.lock()) << "played again: read again";
  // Level 1's instances are still in the world at this point, so its template goes even though
  // objects made from it remain.
  ASSERT_NE(catalogue->GetLevelObj(2), nullptr);
  EXPECT_TRUE(first.expired()) << "level 1's template is still held after level 2 was played";
}

// The level map's entries come from the catalogue's paths alone: a broken or missing level file
// makes no difference there (only a file named otherwise than its id is read, for the id), and a
// broken one is reported, naming its file, when it is played.
TEST(CatalogueEntries, TheLevelMapReadsNoLevelFileAndABrokenLevelIsReportedWhenPlayed) {
  // Four entries in different states: "001" is a good file, "002" is cut off, "003" has no file,
  // and "Named" holds the id "004" in a file whose name doesn't tell it.
  ScratchFolder scratch;
  const fs::path content = scratch.Path() / "content";
  game_test::WriteJson(content / "templates" / "Levels" / "001.json", game_test::LevelTemplate("001", 1, 3));
  game_test::WriteJson(content / "templates" / "Levels" / "Named.json", game_test::LevelTemplate("004", 1, 3));
  std::filesystem::create_directories(content / "templates" / "Levels");
  // The text ends inside the object, so parsing it has to fail.
  std::ofstream(content / "templates" / "Levels" / "002.json") << "{\"name\": \"Level_002\", ";
  game_test::GameWorld world(content);
  auto* catalogue = world.Add<TemplateManager>("TemplateManager");
  for (const char* path : {"Levels/001", "Levels/002", "Levels/003", "Levels/Named"})
    catalogue->levelTemplates.emplace_back(path);

  const std::vector<std::string> expected = {"001", "002", "003", "004"};
  // LevelEntry counts from 0. The first three ids come from the last part of the path, which is
  // why the broken and the absent file pass; "Named" gets "004" from its file.
  for (size_t entry = 0; entry < expected.size(); ++entry) {
    const pinflick::LevelConfig* level = catalogue->LevelEntry(entry);
    ASSERT_NE(level, nullptr) << entry;
    EXPECT_EQ(level->levelId, expected[entry]);
    EXPECT_EQ(catalogue->LevelEntry(entry), level) << "made once";
    EXPECT_EQ(level->gameObject().scene(), nullptr) << "never live";
  }
  // Past the end LevelEntry returns null, where GetLevelObj would fall back to the last level.
  // This lets a caller walk the entries until null.
  EXPECT_EQ(catalogue->LevelEntry(expected.size()), nullptr);

  // Index 2 is entry 1, the cut-off "002". Reading is put off until this call, so the error
  // surfaces here and not when the map entries were made.
  try {
    catalogue->GetLevelObj(2);
    FAIL() << "a broken level was played";
  } catch (const engine::DataError& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr("templates/Levels/002.json"));
  }
  // The failed level leaves the catalogue usable: "Named" and then "001" can still be played.
  ASSERT_NE(catalogue->GetLevelObj(4), nullptr);
  EXPECT_EQ(catalogue->GetLevelObj(1)->levelId, "001");
}

// The component is added directly, not through AddCatalogue, so both lists stay empty. There is
// then no first ball and no nearest level to fall back on, and callers get null.
TEST_F(CatalogueTest, EmptyCatalogueGivesNothingToPlay) {
  auto* catalogue = world_.Add<TemplateManager>("TemplateManager");
  EXPECT_EQ(catalogue->GetPlayerObj("001"), nullptr);
  EXPECT_EQ(catalogue->GetLevelObj(1), nullptr);
}

// Records with a stray "," (an entry with no id or no value), as a hand edit or another tool leaves
// them: such an entry is dropped, the rest read as stored, and the record is written back clean.
struct StrayCommaCase {
  const char* name;
  const char* key;
  std::string stored;
  // Laid over the fresh values to build the expected record, so a dropped entry is simply left
  // out: for "001,;002,-1" only "002" is listed, and "001" keeps the catalogue's "-1".
  std::map<std::string, std::string> changed;  // entries that differ from a fresh store
};

class StrayCommaTest : public CatalogueTest, public testing::WithParamInterface<StrayCommaCase> {};

// Loading alone has to write the record back without the stray entry, as the test makes no change
// of its own before reading the file.
TEST_P(StrayCommaTest, EmptyEntryIsDroppedAndTheRestKept) {
  LoadProgress({{GetParam().key, GetParam().stored}});
  std::map<std::string, std::string> expected =
      std::string(GetParam().key) == "LevelData"
          ? FreshLevels()
          : std::map<std::string, std::string>{{"001", "True"}, {"002", "False"}};
  for (const auto& [id, value] : GetParam().changed) expected[id] = value;
  EXPECT_EQ(Saved(GetParam().key), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Records, StrayCommaTest,
    testing::Values(
        StrayCommaCase{"LevelsLoneCommaBetween", "LevelData", "001,2;,;002,-1", {{"001", "2"}, {"002", "-1"}}},
        StrayCommaCase{"LevelsLoneCommaFirst", "LevelData", ",;003,1", {{"003", "1"}}},
        StrayCommaCase{"LevelsLoneCommaLast", "LevelData", "003,1;,", {{"003", "1"}}},
        StrayCommaCase{"LevelsEntryWithoutValue", "LevelData", "001,;002,-1", {{"002", "-1"}}},
        StrayCommaCase{"BallsEntryWithoutId", "Characters", ",True;002,True", {{"002", "True"}}},
        StrayCommaCase{"BallsLoneCommaLast", "Characters", "002,True;,", {{"002", "True"}}}),
    [](const auto& param) { return std::string(param.param.name); });

// Text stored where a number belongs reads as 0 coins and is reported, but the stored text is not
// overwritten by the loading or by the reading.
TEST_F(CatalogueTest, UnreadableCoinsReadAsNoneAndStayStored) {
  engine::PlayerPrefs::SetString("Coin", "lots");
  LoadProgress();
  // Cleared after the load so that the count of one below covers only what the Coin() call logs.
  engine::log::ClearRecent();
  EXPECT_EQ(TarvoGameManager::Coin(), 0);
  EXPECT_EQ(pf_test_support::LogLinesWith("\"Coin\" holds the text \"lots\""), 1);
  EXPECT_EQ(prefs_.Reopen()->GetString("Coin", ""), "lots");
}

}  // namespace
