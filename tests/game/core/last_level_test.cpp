// The number of the last level is the size of the level catalogue the game scene holds, so that
// a catalogue of fewer than 91 levels never has levels past its end unlocked or stored.
#include "game/core/DataManager.h"
#include "game/core/TemplateManager.h"
#include "game_test_support.h"
#include "game_world.h"

#include <gtest/gtest.h>

namespace {

using game_test::ScratchFolder;
using pinflick::DataManager;
using pinflick::ThreeDigitId;

class LastLevelTest : public testing::TestWithParam<int> {
 protected:
  ScratchFolder scratch_;
  game_test::InstalledStore prefs_{scratch_.Path() / "prefs.db"};
  game_test::GameWorld world_{game_test::CatalogueContent()};
};

TEST_P(LastLevelTest, LastLevelIsTheCatalogueSize) {
  const int levels = GetParam();
  auto* catalogue = world_.Add<pinflick::TemplateManager>("TemplateManager");
  catalogue->playerTemplates = {game_test::Ball("001", true, "Balls/Ball_001")};
  for (int n = 1; n <= levels; ++n) catalogue->levelTemplates.emplace_back("Levels/" + ThreeDigitId(n));
  world_.Add<DataManager>("DataManager");

  EXPECT_EQ(DataManager::MaxLevelIndex, levels);
  const auto stored = game_test::ParseRecord(prefs_.Reopen()->GetString("LevelData", ""));
  EXPECT_EQ(stored.size(), static_cast<size_t>(levels));
  EXPECT_TRUE(stored.count(ThreeDigitId(levels)));
  EXPECT_FALSE(stored.count(ThreeDigitId(levels + 1)));
}

INSTANTIATE_TEST_SUITE_P(Catalogues, LastLevelTest, testing::Values(1, 8, 91),
                         [](const testing::TestParamInfo<int>& p) { return "Levels" + std::to_string(p.param); });

}  // namespace
