// The paged grids: the level map and the ball shop. Pages, dots and item places; the swipe that
// moves one page; the level buttons' locks, stars and mark; buying and choosing a ball.
#include "ui_world.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using game_test::ScratchFolder;
using pinflick::GameManager;
using pinflick::PagedGridPanel;
using pinflick::ThreeDigitId;
using ui_test::UiWorld;

constexpr float kMidX = 270.0f;  // the middle of the default 540 x 960 screen, in pixels
constexpr float kMidY = 480.0f;

class GridTest : public testing::Test {
 protected:
  // Builds and starts the world in one step. Tests that need stored progress, coins or balls fill
  // w_ themselves, write PlayerPrefs and only then call Start.
  void Open(ui_test::Catalogue catalogue) {
    w_.emplace(scratch_.Path(), catalogue);
    w_->Start();
  }
  UiWorld& w() { return *w_; }

  static std::vector<float> DotsX(const PagedGridPanel& grid) {
    std::vector<float> x;
    for (auto& dot : grid.scrollDots) x.push_back(dot->transform().localPosition().x);
    return x;
  }
  // Counts the children of each page object, so a page that exists but holds nothing gives a 0 and
  // not a missing entry.
  static std::vector<int> ItemsPerPage(const PagedGridPanel& grid) {
    std::vector<int> n;
    for (auto& page : grid.listItems) n.push_back(static_cast<int>(page->transform().childCount()));
    return n;
  }
  // Gives -2 when no dot or more than one is marked. That is never a page number, so comparing
  // with a page also proves that exactly one dot is marked.
  static int TaggedDot(const PagedGridPanel& grid) {
    int tagged = -1, count = 0;
    for (size_t i = 0; i < grid.scrollDots.size(); ++i) {
      if (grid.scrollDots[i]->dotTag->activeSelf()) {
        tagged = static_cast<int>(i);
        ++count;
      }
    }
    return count == 1 ? tagged : -2;
  }
  // Where the scroll stands now. It is at rest on page p when it equals points[p].
  static glm::vec3 Anchor(const PagedGridPanel& grid) { return grid.scrollAnchor->transform().localPosition(); }

  // Runs until the grid waits for the next press with the scroll at rest.
  bool Settle(const PagedGridPanel& grid) {
    // Both conditions are needed: the grid has to accept a press and the scroll has to stand
    // exactly on the selected page's point. The limit is 180 frames, three seconds at the default
    // rate.
    return w().FramesUntil([&] { return grid.waitInput && Anchor(grid) == grid.points[grid.indexSelect]; }, 180);
  }

  // Must outlive w_, which uses this folder, and so is declared first.
  ScratchFolder scratch_;
  // Empty until the test fills it, because each test chooses its own catalogue.
  std::optional<UiWorld> w_;
};

// Pages and dots -------------------------------------------------------------------------------------

struct PagesCase {
  const char* name;
  bool shop;  // the ball shop (balls) or the level map (levels)
  int items;
  // One entry for each page, so its length is also the expected number of pages.
  std::vector<int> itemsPerPage;
  std::vector<float> dotsX;
};

class PagesTest : public GridTest, public testing::WithParamInterface<PagesCase> {};

TEST_P(PagesTest, PagesItemsAndDots) {
  const PagesCase& c = GetParam();
  // Only the grid under test gets the row's item count; the other kind stays at two.
  ui_test::Catalogue catalogue{.levels = c.shop ? 2 : c.items, .balls = c.shop ? c.items : 2};
  Open(catalogue);
  // The cast gives both branches the common base type, so the checks below serve either grid.
  PagedGridPanel& grid = c.shop ? static_cast<PagedGridPanel&>(*w().shop) : *w().map;
  if (c.shop) {
    w().menu->ButtonBallMap();
  } else {
    w().menu->ButtonLevelMap();
  }
  EXPECT_EQ(ItemsPerPage(grid), c.itemsPerPage);
  EXPECT_EQ(DotsX(grid), c.dotsX);
  EXPECT_EQ(grid.points.size(), c.itemsPerPage.size());
  // Pages stand 900 apart, and the scroll moves the opposite way to bring one into view: page 2
  // stands at 1800 and its point is at -1800.
  for (size_t p = 0; p < grid.listItems.size(); ++p) {
    EXPECT_EQ(grid.listItems[p]->name(), "Panel_" + std::to_string(p));
    EXPECT_EQ(grid.listItems[p]->transform().localPosition(), glm::vec3(900.0f * static_cast<float>(p), 0.0f, 0.0f));
    EXPECT_EQ(grid.points[p], glm::vec3(-900.0f * static_cast<float>(p), 0.0f, 0.0f));
  }
  EXPECT_EQ(c.shop ? w().shop->charItems.size() : w().map->levelItems.size(), static_cast<size_t>(c.items));
  // A newly opened grid starts on page 0 with its scroll at zero.
  EXPECT_EQ(TaggedDot(grid), 0);
  EXPECT_EQ(Anchor(grid), glm::vec3(0.0f));
}

// A page holds 16 items. The map rounds up, so 16 levels need one page and 17 need two. The shop
// already opens a second page at 16 balls and leaves it empty. The dots stand 40 apart, centred on
// zero, so six pages run from -100 to 100.
INSTANTIATE_TEST_SUITE_P(
    Counts, PagesTest,
    testing::Values(PagesCase{"SixteenLevelsOnePage", false, 16, {16}, {0}},
                    PagesCase{"SeventeenLevelsTwoPages", false, 17, {16, 1}, {-20, 20}},
                    PagesCase{"EightyLevelsFivePages", false, 80, {16, 16, 16, 16, 16}, {-80, -40, 0, 40, 80}},
                    PagesCase{
                        "NinetyOneLevelsSixPages", false, 91, {16, 16, 16, 16, 16, 11}, {-100, -60, -20, 20, 60, 100}},
                    PagesCase{"SixteenBallsTwoPagesTheSecondEmpty", true, 16, {16, 0}, {-20, 20}},
                    PagesCase{"SeventeenBallsTwoPages", true, 17, {16, 1}, {-20, 20}},
                    PagesCase{"ThirtyOneBallsTwoPages", true, 31, {16, 15}, {-20, 20}},
                    PagesCase{"OneBallOnePage", true, 1, {1}, {0}}),
    [](const testing::TestParamInfo<PagesCase>& p) { return std::string(p.param.name); });

struct PlaceCase {
  const char* name;
  bool shop;
  // Counts from 0, while item names count from 1: index 90 is the item "091".
  int index;  // in the catalogue
  int page;
  glm::vec2 at;
};

class PlaceTest : public GridTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTest, ItemPlace) {
  const PlaceCase& c = GetParam();
  Open({.levels = 91, .balls = 20});
  engine::Component* item = nullptr;
  std::string name;
  if (c.shop) {
    w().menu->ButtonBallMap();
    item = w().shop->charItems[c.index].get();
    name = ThreeDigitId(c.index + 1);
  } else {
    w().menu->ButtonLevelMap();
    item = w().map->levelItems[c.index].get();
    name = ThreeDigitId(c.index + 1);
  }
  ASSERT_NE(item, nullptr);
  const engine::Transform& t = item->transform();
  EXPECT_EQ(item->gameObject().name(), name);
  // The place is measured inside the page, so the parent has to be checked as well. The same
  // position occurs on every full page.
  EXPECT_EQ(t.parent()->gameObject().name(), "Panel_" + std::to_string(c.page));
  EXPECT_EQ(t.localPosition(), glm::vec3(c.at, 0.0f));
  EXPECT_EQ(t.localScale(), glm::vec3(1.0f));
}

// Four columns stand 180 apart from x = -270, and rows go down from y = 300 by 200 on the map and
// 240 in the shop. Index 90 is on page 5 as slot 10, row 2 and column 2: x = -270 + 360 = 90, y =
// 300 - 400 = -100.
INSTANTIATE_TEST_SUITE_P(Places, PlaceTest,
                         testing::Values(PlaceCase{"FirstLevel", false, 0, 0, {-270, 300}},
                                         PlaceCase{"EndOfTheFirstRow", false, 3, 0, {270, 300}},
                                         PlaceCase{"StartOfTheSecondRow", false, 4, 0, {-270, 100}},
                                         PlaceCase{"LastOfAPage", false, 15, 0, {270, -300}},
                                         PlaceCase{"FirstOfTheSecondPage", false, 16, 1, {-270, 300}},
                                         PlaceCase{"LevelNinetyOne", false, 90, 5, {90, -100}},
                                         PlaceCase{"ShopRowsAreFurtherApart", true, 5, 0, {-90, 60}},
                                         PlaceCase{"ShopLastOfAPage", true, 15, 0, {270, -420}},
                                         PlaceCase{"ShopSecondPage", true, 17, 1, {-90, 300}}),
                         [](const testing::TestParamInfo<PlaceCase>& p) { return std::string(p.param.name); });

// The swipe ------------------------------------------------------------------------------------------

struct SwipeCase {
  const char* name;
  int startPage;
  // Negative is a move to the left, which brings in the next page.
  float dx;          // pixels the pointer moves after the press
  bool onPressArea;  // the press begins on the press area
  int expectedPage;
};

class SwipeTest : public GridTest, public testing::WithParamInterface<SwipeCase> {};

TEST_P(SwipeTest, OnePagePerSwipe) {
  const SwipeCase& c = GetParam();
  Open({.levels = 40});  // three pages
  // Chosen before the map is opened, so that it comes up on this page without a swipe.
  w().map->indexSelect = c.startPage;
  w().menu->ButtonLevelMap();
  const PagedGridPanel& grid = *w().map;
  ASSERT_EQ(Anchor(grid), grid.points[c.startPage]) << "the map opens on its page at once";
  ASSERT_EQ(TaggedDot(grid), c.startPage);

  // Reported before the pointer goes down, so the grid already knows that the press belongs to the
  // area when it sees it.
  if (c.onPressArea) w().map->pressArea->OnPress(true);
  w().Press(kMidX, kMidY);
  // The 5 pixels of vertical drift must make no difference to any row.
  w().MoveTo(kMidX + c.dx, kMidY + 5.0f);
  // Only rows that change the page can be checked before the release. In the others the grid has
  // nothing to start.
  if (c.expectedPage != c.startPage) {
    EXPECT_EQ(grid.indexSelect, c.expectedPage) << "the page changes before the release";
    EXPECT_FALSE(grid.waitInput);
  }
  w().Release(kMidX + c.dx, kMidY + 5.0f);
  if (c.onPressArea) w().map->pressArea->OnPress(false);
  // Rows that stay on their page must settle too, with the grid ready for another press.
  ASSERT_TRUE(Settle(grid));
  EXPECT_EQ(grid.indexSelect, c.expectedPage);
  EXPECT_EQ(Anchor(grid), grid.points[c.expectedPage]);
  EXPECT_EQ(TaggedDot(grid), c.expectedPage);
}

// The move must be more than 40 pixels: -41 turns the page and -40 does not. The distance beyond
// that is ignored, so -400 still moves one page, and swipes past either end do nothing.
INSTANTIATE_TEST_SUITE_P(Swipes, SwipeTest,
                         testing::Values(SwipeCase{"LeftPastFortyPixelsShowsTheNextPage", 0, -41.0f, false, 1},
                                         SwipeCase{"RightPastFortyPixelsShowsThePreviousPage", 1, 41.0f, false, 0},
                                         SwipeCase{"LongSwipeStillMovesOnePage", 0, -400.0f, false, 1},
                                         SwipeCase{"FortyPixelsIsNotASwipe", 0, -40.0f, false, 0},
                                         SwipeCase{"TapKeepsThePage", 1, 0.0f, false, 1},
                                         SwipeCase{"RightOnTheFirstPageStays", 0, 120.0f, false, 0},
                                         SwipeCase{"LeftOnTheLastPageStays", 2, -120.0f, false, 2},
                                         SwipeCase{"APressOnThePressAreaIsNoSwipe", 0, -120.0f, true, 0}),
                         [](const testing::TestParamInfo<SwipeCase>& p) { return std::string(p.param.name); });

TEST_F(GridTest, TheDotsFollowOnlyWhenTheScrollArrives) {
  Open({.levels = 40});
  w().menu->ButtonLevelMap();
  const PagedGridPanel& grid = *w().map;
  w().Press(kMidX, kMidY);
  w().MoveTo(kMidX - 100.0f, kMidY);
  // Three frames are too short for the scroll to arrive. The anchor must have left 0 but still be
  // short of -900, with the old dot marked.
  w().Frames(3);
  EXPECT_LT(Anchor(grid).x, -1.0f) << "scrolling";
  EXPECT_GT(Anchor(grid).x, -896.0f);
  EXPECT_EQ(TaggedDot(grid), 0);
  w().Release(kMidX - 100.0f, kMidY);
  ASSERT_TRUE(Settle(grid));
  EXPECT_EQ(TaggedDot(grid), 1);
}

TEST_F(GridTest, TheMapReopensOnThePageItWasLeftOnWithTheSameButtons) {
  Open({.levels = 40});
  w().menu->ButtonLevelMap();
  const PagedGridPanel& grid = *w().map;
  // Kept to compare with the button found after reopening.
  const engine::Ref<pinflick::UILevelItem> first = w().map->levelItems[0];
  w().Press(kMidX, kMidY);
  w().MoveTo(kMidX - 60.0f, kMidY);
  w().Release(kMidX - 60.0f, kMidY);
  ASSERT_TRUE(Settle(grid));

  w().map->ButtonClose();
  EXPECT_TRUE(UiWorld::Shown(w().menu));
  w().menu->ButtonLevelMap();
  EXPECT_EQ(Anchor(grid), grid.points[1]);
  EXPECT_EQ(TaggedDot(grid), 1);
  EXPECT_EQ(w().map->levelItems[0].get(), first.get()) << "the grid is built once";
  // Forty levels fill three pages. Building the grid a second time would add more.
  EXPECT_EQ(w().map->listItems.size(), 3u);
}

TEST_F(GridTest, HiddenWhileScrollingItFinishesTheScrollWhenShownAgain) {
  Open({.levels = 40});
  w().menu->ButtonLevelMap();
  const PagedGridPanel& grid = *w().map;
  w().Press(kMidX, kMidY);
  w().MoveTo(kMidX - 60.0f, kMidY);
  w().Release(kMidX - 60.0f, kMidY);
  // Makes sure the scroll is still under way. Without that, hiding the map here would test
  // nothing.
  ASSERT_FALSE(grid.waitInput);
  w().map->ButtonClose();
  // Time passes while the map is hidden, with the scroll left unfinished.
  w().Frames(5);

  w().menu->ButtonLevelMap();
  // Shown again, the grid stands on the target page at once, before another frame runs.
  EXPECT_EQ(Anchor(grid), grid.points[1]);
  ASSERT_TRUE(Settle(grid));
  EXPECT_EQ(TaggedDot(grid), 1);

  // And it swipes again from there.
  w().Press(kMidX, kMidY);
  w().MoveTo(kMidX + 60.0f, kMidY);
  w().Release(kMidX + 60.0f, kMidY);
  ASSERT_TRUE(Settle(grid));
  EXPECT_EQ(grid.indexSelect, 0);
}

// Level buttons ---------------------------------------------------------------------------------------

TEST_F(GridTest, LevelButtonsShowLocksStarsAndTheCurrentLevel) {
  w_.emplace(scratch_.Path(), ui_test::Catalogue{.levels = 6});
  // Level 3 is unlocked without stars, level 4 has more stars than the button can show, and levels
  // 5 and 6 have no entry and so stay locked.
  engine::PlayerPrefs::SetString("LevelData", "001,3;002,2;003,-1;004,5");
  // Starting on level 3 makes it the current one, which is the only button to carry the mark.
  w().Start(3);
  w().menu->ButtonLevelMap();
  struct Expect {
    bool unlocked;
    int stars;
    bool current;
  };
  // One entry for each level in order. The five stars stored for level 4 show as three, and the -1
  // of level 3 shows as none.
  const std::vector<Expect> expected = {{true, 3, false}, {true, 2, false},  {true, 0, true},
                                        {true, 3, false}, {false, 0, false}, {false, 0, false}};
  for (size_t i = 0; i < expected.size(); ++i) {
    // Adds the level number to any failure inside the loop.
    SCOPED_TRACE("level " + std::to_string(i + 1));
    const pinflick::UILevelItem& item = *w().map->levelItems[i];
    EXPECT_EQ(item.levelIdLabel->text, std::to_string(i + 1)) << "no leading zeros";
    EXPECT_EQ(item.unlockAnchor->activeSelf(), expected[i].unlocked);
    EXPECT_EQ(item.lockAnchor->activeSelf(), !expected[i].unlocked);
    int stars = 0;
    for (auto& s : item.starObj) stars += s->activeSelf() ? 1 : 0;
    EXPECT_EQ(stars, expected[i].stars);
    EXPECT_EQ(item.currentMark->activeSelf(), expected[i].current);
  }
}

TEST_F(GridTest, PressingALockedLevelOnlyBuzzes) {
  Open({.levels = 6});
  w().menu->ButtonLevelMap();
  engine::Ref<pinflick::LevelConfig> loaded = w().gm->currentLevelConfig;
  // Index 3 is level 4, which is locked because nothing was stored.
  w().map->levelItems[3]->ButtonLevel();
  EXPECT_EQ(UiWorld::Played("buttonWrong"), 1);
  EXPECT_TRUE(UiWorld::Shown(w().map));
  EXPECT_EQ(GameManager::CurrentLevel(), 1);
  // The same object as before, so the press did not even reload the level.
  EXPECT_EQ(w().gm->currentLevelConfig.get(), loaded.get());
}

TEST_F(GridTest, PressingAnUnlockedLevelLoadsItAndShowsTheMenu) {
  w_.emplace(scratch_.Path(), ui_test::Catalogue{.levels = 6});
  // Only level 4 is stored, and a press on its button is then allowed.
  engine::PlayerPrefs::SetString("LevelData", "004,-1");
  w().Start(1);
  w().menu->ButtonLevelMap();
  EXPECT_FALSE(w().gm->levelAnchor->activeSelf()) << "the map hides the play field";
  w().map->levelItems[3]->ButtonLevel();
  EXPECT_EQ(GameManager::CurrentLevel(), 4);
  EXPECT_FALSE(UiWorld::Shown(w().map));
  EXPECT_TRUE(UiWorld::Shown(w().menu));
  EXPECT_TRUE(w().gm->levelAnchor->activeSelf());
  EXPECT_EQ(w().level().levelId, "004");
  EXPECT_EQ(w().gm->mGameState, pinflick::E_GameState::ReadyGame) << "loaded, not started";
}

TEST_F(GridTest, AfterALevelIsCompletedTheMapShowsItsStarsAndTheNextLevelUnlocked) {
  Open({.levels = 6});
  w().menu->ButtonLevelMap();
  // Level 2 must start out locked, or seeing it unlocked at the end would prove nothing.
  ASSERT_FALSE(w().map->levelItems[1]->unlockAnchor->activeSelf());
  w().map->ButtonClose();
  // The data changes while the map is closed. Its buttons are built only once, so opening it again
  // has to refresh them.
  w().data->SetLevelStarById("001", 2);
  w().data->UnLockLevelById("002");

  w().menu->ButtonLevelMap();
  const pinflick::UILevelItem& first = *w().map->levelItems[0];
  EXPECT_TRUE(first.starObj[0]->activeSelf());
  EXPECT_TRUE(first.starObj[1]->activeSelf());
  EXPECT_FALSE(first.starObj[2]->activeSelf());
  EXPECT_TRUE(w().map->levelItems[1]->unlockAnchor->activeSelf());
}

// The ball shop ---------------------------------------------------------------------------------------

std::vector<std::string> SelectLooks(const pinflick::CharacterPanel& shop) {
  std::vector<std::string> looks;
  for (auto& item : shop.charItems) looks.push_back(item->selectSprite->spriteName);
  return looks;
}

TEST_F(GridTest, OnTheFirstStartTheFirstBallIsInUseAndLockedBallsShowTheirPrice) {
  Open({.balls = 3});
  w().menu->ButtonBallMap();
  EXPECT_EQ(SelectLooks(*w().shop), (std::vector<std::string>{"select_01", "select_02", "select_02"}));
  EXPECT_EQ(GameManager::CurrentCharId(), "001");
  const pinflick::UICharacterItem& second = *w().shop->charItems[1];
  EXPECT_EQ(second.priceLabel->text, "200");
  EXPECT_TRUE(second.lockAnchor->activeSelf());
  EXPECT_FALSE(second.unlockAnchor->activeSelf());
  // The mesh is found by the ball's id, so the second item must load that of ball 002.
  EXPECT_EQ(second.ballMesh->GetComponent<engine::UiMesh>()->mesh.path, "meshes/ball_002.json");
  EXPECT_FALSE(w().gm->levelAnchor->activeSelf());
}

struct BuyCase {
  const char* name;
  int coins;  // ball 002 costs 200
  bool bought;
};

class BuyTest : public GridTest, public testing::WithParamInterface<BuyCase> {};

TEST_P(BuyTest, BuyingABall) {
  const BuyCase& c = GetParam();
  // Built without Open, because the coins have to be stored before Start.
  w_.emplace(scratch_.Path(), ui_test::Catalogue{.balls = 3});
  engine::PlayerPrefs::SetInt("Coin", c.coins);
  w().Start();
  w().menu->ButtonBallMap();
  engine::Ref<pinflick::LevelConfig> loaded = w().gm->currentLevelConfig;
  // Index 1 is ball 002, which is still locked, so pressing it tries to buy it.
  pinflick::UICharacterItem& ball = *w().shop->charItems[1];

  ball.ButtonSelect();
  // 200 coins leave 0 and 1000 leave 800. With 199 nothing is taken.
  EXPECT_EQ(pinflick::TarvoGameManager::Coin(), c.bought ? c.coins - 200 : c.coins);
  EXPECT_EQ(w().data->IsCharacterUnLockById("002"), c.bought);
  EXPECT_EQ(ball.unlockAnchor->activeSelf(), c.bought);
  EXPECT_EQ(ball.lockAnchor->activeSelf(), !c.bought);
  // A bought ball is put to use at once, with no second press. After a refusal the first ball
  // stays in use.
  EXPECT_EQ(GameManager::CurrentCharId(), c.bought ? "002" : "001");
  EXPECT_EQ(SelectLooks(*w().shop), c.bought ? (std::vector<std::string>{"select_02", "select_01", "select_02"})
                                             : (std::vector<std::string>{"select_01", "select_02", "select_02"}));
  EXPECT_EQ(UiWorld::Played("purchseOK"), c.bought ? 1 : 0);
  EXPECT_EQ(UiWorld::Played("buttonWrong"), c.bought ? 0 : 1);
  EXPECT_EQ(UiWorld::Events("PurchaseChar_002"), c.bought ? 1 : 0);
  EXPECT_TRUE(UiWorld::Shown(w().shop)) << "the shop stays open";
  EXPECT_EQ(w().gm->currentLevelConfig.get(), loaded.get()) << "the level is not rebuilt";
  if (c.bought) {
    EXPECT_EQ(w().coinLabel->text, std::to_string(c.coins - 200));
    // Read from a reopened store, which shows that the purchase was written at once. An unlocked
    // ball is kept as the word "True".
    EXPECT_EQ(game_test::ParseRecord(w().store().Reopen()->GetString("Characters", ""))["002"], "True");
  }
}

// 200 and 199 lie on the two sides of the price, so having exactly enough must succeed.
INSTANTIATE_TEST_SUITE_P(Balances, BuyTest,
                         testing::Values(BuyCase{"ExactlyThePrice", 200, true}, BuyCase{"OneCoinShort", 199, false},
                                         BuyCase{"Plenty", 1000, true}),
                         [](const testing::TestParamInfo<BuyCase>& p) { return std::string(p.param.name); });

TEST_F(GridTest, ChoosingAnUnlockedBallRebuildsTheLevelAndShowsTheMenu) {
  w_.emplace(scratch_.Path(), ui_test::Catalogue{.balls = 3});
  // Unlocks ball 003 in advance, so pressing it chooses it and buys nothing.
  engine::PlayerPrefs::SetString("Characters", "003,True");
  w().Start();
  w().menu->ButtonBallMap();
  engine::Ref<pinflick::LevelConfig> loaded = w().gm->currentLevelConfig;

  w().shop->charItems[2]->ButtonSelect();
  EXPECT_EQ(GameManager::CurrentCharId(), "003");
  EXPECT_EQ(SelectLooks(*w().shop), (std::vector<std::string>{"select_02", "select_02", "select_01"}));
  EXPECT_FALSE(UiWorld::Shown(w().shop));
  EXPECT_TRUE(UiWorld::Shown(w().menu));
  EXPECT_TRUE(w().gm->levelAnchor->activeSelf());
  EXPECT_NE(w().gm->currentLevelConfig.get(), loaded.get()) << "rebuilt";
  // The sum is zero only if neither sound played: this was no purchase and no refusal.
  EXPECT_EQ(UiWorld::Played("purchseOK") + UiWorld::Played("buttonWrong"), 0);

  // The ball already in use: the same again.
  w().menu->ButtonBallMap();
  // Taken again because the first choice already replaced the level. Compared with the older one,
  // the last check would pass even if nothing were rebuilt.
  loaded = w().gm->currentLevelConfig;
  w().shop->charItems[2]->ButtonSelect();
  EXPECT_TRUE(UiWorld::Shown(w().menu));
  EXPECT_NE(w().gm->currentLevelConfig.get(), loaded.get());
}

TEST_F(GridTest, ClosingTheShopKeepsTheLevel) {
  Open({.balls = 3});
  w().menu->ButtonBallMap();
  // Kept to show that leaving without a choice brings back the same level object, unlike choosing
  // a ball.
  engine::Ref<pinflick::LevelConfig> loaded = w().gm->currentLevelConfig;
  w().shop->ButtonClose();
  EXPECT_FALSE(UiWorld::Shown(w().shop));
  EXPECT_TRUE(UiWorld::Shown(w().menu));
  EXPECT_TRUE(w().gm->levelAnchor->activeSelf());
  EXPECT_EQ(w().gm->currentLevelConfig.get(), loaded.get());
}

}  // namespace
