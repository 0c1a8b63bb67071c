// The prize wheel (the weighted draw, the spin that stops on the drawn segment), its panel with
// the free spin every 6 hours, and the daily gift, both reached from the menu while due.
#include "ui_world.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using game_test::PinnedDeviceClock;
using game_test::ScopedTimeZone;
using game_test::ScratchFolder;
using pinflick::DailyLoginPanel;
using pinflick::TarvoGameManager;
using pinflick::TheLuckyRoller;
using ui_test::UiWorld;

// Mid-afternoon in UTC, so three hours later is still the same date and 24 hours later is the next
// one; the gift cases depend on both.
const engine::UtcTime kNow = game_test::Utc(2026, 3, 14, 15, 0, 0);

class WheelTest : public testing::Test {
 protected:
  // The world is built on the scratch folder, so a second world built on the same folder finds
  // what the first one saved.
  WheelTest() { w_.emplace(scratch_.Path(), ui_test::Catalogue{}); }
  UiWorld& w() { return *w_; }

  // A seed whose first draw lands on `segment`.
  static uint64_t SeedFor(int segment) {
    // The loop has no upper limit and ends only because each segment asked for has some weight. It
    // must make the same draw as the wheel, Range(0, 100) as the first call on a fresh generator,
    // or the seed found would lead to another segment.
    for (uint64_t seed = 1;; ++seed) {
      engine::Random r(seed);
      if (TheLuckyRoller::IndexForRoll(r.Range(0, 100)) == segment) return seed;
    }
  }

  // How far the node has turned about z, in degrees, 0 up to 360.
  static float Turned(const TheLuckyRoller& wheel) {
    // A node turned by t about z has its up vector at (-sin t, cos t), so atan2(-x, y) gives t
    // back. Up at (-1, 0) reads as 90; up at (1, 0) reads as -90 and becomes 270.
    const glm::vec3 up = wheel.transform().up();
    const float a = glm::degrees(std::atan2(-up.x, up.y));
    return a < 0.0f ? a + 360.0f : a;
  }

  // The zone and the clocks are pinned before the world is created and released after it is
  // destroyed, as members are built in order and torn down in reverse. With UTC as the zone, local
  // dates equal the dates in kNow.
  ScopedTimeZone zone_{"UTC"};
  PinnedDeviceClock clock_{kNow};
  game_test::PinnedBootClock boot_;
  ScratchFolder scratch_;
  std::optional<UiWorld> w_;
};

// The draw -------------------------------------------------------------------------------------------

struct RollCase {
  int roll;
  int segment;
};

class DrawTest : public testing::TestWithParam<RollCase> {};

TEST_P(DrawTest, TheFirstSegmentWhoseRunningWeightExceedsTheRoll) {
  EXPECT_EQ(TheLuckyRoller::IndexForRoll(GetParam().roll), GetParam().segment);
}

// The rolls sit on the edges between segments. The first running weight is 1, so roll 0 gives
// segment 0 and roll 1 already gives segment 1; the next is 11, so roll 10 still gives segment 1
// and roll 11 gives segment 2.
INSTANTIATE_TEST_SUITE_P(Rolls, DrawTest,
                         testing::Values(RollCase{0, 0}, RollCase{1, 1}, RollCase{10, 1}, RollCase{11, 2},
                                         RollCase{13, 3}, RollCase{42, 3}, RollCase{43, 4}, RollCase{82, 5},
                                         RollCase{83, 6}, RollCase{85, 7}, RollCase{99, 7}),
                         [](const testing::TestParamInfo<RollCase>& p) {
                           return "Roll" + std::to_string(p.param.roll);
                         });

TEST(DrawShare, EveryRollOnceGivesEachSegmentExactlyItsWeightAndNeverTheNinthAngle) {
  // One slot more than there are segments, so a draw of the extra index is counted and reported
  // instead of written past the end.
  std::array<int, TheLuckyRoller::kSegments + 1> count{};
  // Each of the 100 possible rolls is used once, so a segment's count equals its weight in
  // percent. As no roll falls in the extra slot, the weights must add up to 100.
  for (int n = 0; n < 100; ++n) ++count[TheLuckyRoller::IndexForRoll(n)];
  for (int i = 0; i < TheLuckyRoller::kSegments; ++i)
    EXPECT_EQ(count[i], TheLuckyRoller::rewardAngleRadio[i]) << "segment " << i;
  EXPECT_EQ(count[8], 0);
}

struct DirCase {
  float angle;
  glm::vec3 dir;
};

class StopDirectionTest : public testing::TestWithParam<DirCase> {};

TEST_P(StopDirectionTest, FromTheStopAngle) {
  // Angles run counter-clockwise from straight up, so the direction is (-sin, cos): 90 points left
  // and 270 points right.
  const glm::vec3 d = TheLuckyRoller::calculateDir(GetParam().angle);
  // The tolerance is needed because the sine and cosine of these angles in floating point miss
  // zero by a tiny amount.
  EXPECT_NEAR(d.x, GetParam().dir.x, 1e-5f);
  EXPECT_NEAR(d.y, GetParam().dir.y, 1e-5f);
  EXPECT_FLOAT_EQ(d.z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Angles, StopDirectionTest,
                         testing::Values(DirCase{0, {0, 1, 0}}, DirCase{90, {-1, 0, 0}}, DirCase{180, {0, -1, 0}},
                                         DirCase{270, {1, 0, 0}}),
                         [](const testing::TestParamInfo<DirCase>& p) {
                           return "Angle" + std::to_string(static_cast<int>(p.param.angle));
                         });

TEST(Angle, CountsCounterClockwiseOverAFullTurnAndEqualDirectionsGiveAFullTurn) {
  // Equal directions give 360 and not 0, so code that uses this as the distance still to turn gets
  // a whole turn rather than none.
  EXPECT_FLOAT_EQ(TheLuckyRoller::calAngle({0, 1, 0}, {0, 1, 0}), 360.0f);
  EXPECT_NEAR(TheLuckyRoller::calAngle({0, 1, 0}, {-1, 0, 0}), 90.0f, 1e-4f);
  EXPECT_NEAR(TheLuckyRoller::calAngle({0, 1, 0}, {1, 0, 0}), 270.0f, 1e-4f);
  EXPECT_NEAR(TheLuckyRoller::calAngle({0, 1, 0}, {0, -1, 0}), 180.0f, 1e-3f);
}

// The spin -------------------------------------------------------------------------------------------

class SpinTest : public WheelTest, public testing::WithParamInterface<int> {
 protected:
  // Makes a wheel on an object of its own, so the spin is checked without the panel. Its results
  // are collected in results_ through the callback, and one frame runs before the caller may start
  // it.
  TheLuckyRoller* LoneWheel() {
    w().Start();
    auto* wheel = w().scene().CreateObject("LoneWheel")->AddComponent<TheLuckyRoller>();
    wheel->resultCallback.Add(this, [this](int index, bool byAds) { results_.push_back({index, byAds}); });
    w().Frames(1);
    return wheel;
  }
  std::vector<std::pair<int, bool>> results_;
};

TEST_P(SpinTest, StopsWithinTwoDegreesPastTheDrawnSegment) {
  const int segment = GetParam();
  TheLuckyRoller* wheel = LoneWheel();
  // Seeded immediately before the start, because the generator is shared: any other draw in
  // between would use up the first number and change the segment.
  engine::Engine::random().Seed(SeedFor(segment));
  wheel->StartMove(false);
  ASSERT_EQ(wheel->randIndex, segment);
  EXPECT_TRUE(wheel->IsRolling());
  // The frame limit turns a wheel that never stops into a failed test instead of an endless loop.
  ASSERT_TRUE(w().FramesUntil([&] { return !wheel->IsRolling(); }, 3000));
  const float past = Turned(*wheel) - static_cast<float>(TheLuckyRoller::rewardAngles[segment]);
  // Undoes the jump at a full turn. For a stop angle of 359 and a wheel resting at 1, the
  // difference is -358, which becomes 2 degrees past.
  const float wrapped = past < -180.0f ? past + 360.0f : past;
  // The wheel may rest on the stop angle or up to 2 degrees beyond it, but not short of it; the
  // 0.001 only absorbs rounding.
  EXPECT_GE(wrapped, -1e-3f);
  EXPECT_LE(wrapped, 2.0f + 1e-3f);
  EXPECT_EQ(results_, (std::vector<std::pair<int, bool>>{{segment, false}}));
  EXPECT_FLOAT_EQ(wheel->speed, 0.0f);
  EXPECT_EQ(wheel->moveState, 0);
}

INSTANTIATE_TEST_SUITE_P(Segments, SpinTest, testing::Range(0, TheLuckyRoller::kSegments),
                         [](const testing::TestParamInfo<int>& p) { return "Segment" + std::to_string(p.param); });

TEST_F(SpinTest, ASecondStartDuringASpinChangesNothing) {
  TheLuckyRoller* wheel = LoneWheel();
  wheel->StartMove(false);
  const int drawn = wheel->randIndex;
  w().Frames(30);
  const float timer = wheel->rotateTimer;
  // Passing true here would show up in isRollByAds if the second call were taken, and a new draw
  // or a restarted timer would show up in the other two checks.
  wheel->StartMove(true);
  EXPECT_FALSE(wheel->isRollByAds);
  EXPECT_EQ(wheel->randIndex, drawn);
  EXPECT_FLOAT_EQ(wheel->rotateTimer, timer);
  ASSERT_TRUE(w().FramesUntil([&] { return !wheel->IsRolling(); }, 3000));
  // Exactly one result arrives, and it carries the flag of the first start.
  EXPECT_EQ(results_, (std::vector<std::pair<int, bool>>{{drawn, false}}));
}

TEST_F(SpinTest, WithGameTimeStoppedTheWheelKeepsTurningAtFullSpeed) {
  TheLuckyRoller* wheel = LoneWheel();
  engine::Engine::time().timeScale = 0.0f;
  wheel->StartMove(false);
  w().Frames(400);
  EXPECT_TRUE(wheel->IsRolling());
  EXPECT_EQ(wheel->moveState, 1);
  // The timer still holds the whole keepTime after 400 frames, so it counts game time. The speed
  // nevertheless reaches its maximum, so the speeding up does not depend on the time scale.
  EXPECT_FLOAT_EQ(wheel->rotateTimer, static_cast<float>(wheel->keepTime));
  EXPECT_FLOAT_EQ(wheel->speed, wheel->maxSpeed);
  // Once game time runs again the timer can run out, and only then does the wheel slow down and
  // stop.
  engine::Engine::time().timeScale = 1.0f;
  EXPECT_TRUE(w().FramesUntil([&] { return !wheel->IsRolling(); }, 3000));
}

// The wheel's panel ----------------------------------------------------------------------------------

struct DueCase {
  const char* name;
  // An empty optional leaves the key unwritten, which is a different case from a stored "0".
  std::optional<std::string> spins;         // "TotalSpinsCount"
  std::optional<int> minutesSinceLastSpin;  // "LastFreeSpinDate", this long before now
  bool due;
};

class FreeSpinTest : public WheelTest, public testing::WithParamInterface<DueCase> {};

TEST_P(FreeSpinTest, TheMenuOffersTheWheelWhileAFreeSpinIsDue) {
  const DueCase& c = GetParam();
  // The stored values go in before Start, so the menu finds them when it decides whether to show
  // its button.
  if (c.spins) engine::PlayerPrefs::SetString("TotalSpinsCount", *c.spins);
  if (c.minutesSinceLastSpin) {
    engine::PlayerPrefs::SetString("LastFreeSpinDate",
                                   game_test::FileTimeText(kNow - std::chrono::minutes(*c.minutesSinceLastSpin)));
  }
  w().Start();
  EXPECT_EQ(w().menu->luckyRollerButton->activeSelf(), c.due);
  // The fallback text tells a missing key from a written one, so merely asking whether a spin is
  // due must not create the counter either.
  EXPECT_EQ(engine::PlayerPrefs::GetString("TotalSpinsCount", "absent"), c.spins.value_or("absent"))
      << "asking does not count a spin";
  w().menu->ButtonLuckyRoller();
  EXPECT_TRUE(UiWorld::Shown(w().wheelPanel));
  EXPECT_TRUE(UiWorld::Shown(w().menu)) << "the wheel opens over the menu";
  // The panel opens whether or not a spin is due; exactly one of the two anchors is active to tell
  // which.
  EXPECT_EQ(w().wheelPanel->unlockAnchor->activeSelf(), c.due);
  EXPECT_EQ(w().wheelPanel->lockAnchor->activeSelf(), !c.due);
}

// The limit is inclusive: 359 minutes is too early and 360 is due. A stored count of "0" makes a
// spin due even though the stored date is only 30 minutes old.
INSTANTIATE_TEST_SUITE_P(Clocks, FreeSpinTest,
                         testing::Values(DueCase{"NeverSpun", std::nullopt, std::nullopt, true},
                                         DueCase{"CountedNone", "0", 30, true},
                                         DueCase{"FiveHoursFiftyNineAgo", "1", 359, false},
                                         DueCase{"SixHoursAgo", "1", 360, true}, DueCase{"ADayAgo", "4", 1440, true}),
                         [](const testing::TestParamInfo<DueCase>& p) { return std::string(p.param.name); });

// The wait for the next free spin, in hours and minutes (never read as minutes and seconds),
// rounded down to the minute, and "1m" for the last minute.
struct WaitCase {
  int seconds;
  const char* text;
};

// Google Test finds this overload by argument lookup and uses it to print the parameter, in place
// of a dump of the struct's bytes.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.seconds << " s"; }

class NextSpinTextTest : public testing::TestWithParam<WaitCase> {};

TEST_P(NextSpinTextTest, HoursAndMinutesLeft) {
  EXPECT_EQ(DailyLoginPanel::NextSpinText(engine::TimeSpan::FromSeconds(GetParam().seconds)),
            std::string("Next free spin in ") + GetParam().text);
}

// The hours part disappears below one hour, so 3600 s reads "1h 0m" and 3599 s reads "59m". Both
// 119 s and 59 s read "1m": the first by rounding down, the second because the text does not go to
// "0m".
INSTANTIATE_TEST_SUITE_P(Waits, NextSpinTextTest,
                         testing::Values(WaitCase{6 * 3600, "6h 0m"}, WaitCase{6 * 3600 - 1, "5h 59m"},
                                         WaitCase{3600 + 5 * 60, "1h 5m"}, WaitCase{3600, "1h 0m"},
                                         WaitCase{3600 - 1, "59m"}, WaitCase{10 * 60 + 30, "10m"}, WaitCase{120, "2m"},
                                         WaitCase{119, "1m"}, WaitCase{59, "1m"}, WaitCase{1, "1m"}),
                         [](const testing::TestParamInfo<WaitCase>& p) {
                           return std::to_string(p.param.seconds) + "s";
                         });

TEST_F(WheelTest, AFreeSpinIsRecordedAndPaidAtTheStartAndShownWhenTheWheelStops) {
  engine::PlayerPrefs::SetInt("Coin", 40);
  w().Start();
  ASSERT_EQ(w().coinLabel->text, "40");
  w().menu->ButtonLuckyRoller();
  DailyLoginPanel& panel = *w().wheelPanel;
  // Switched on by hand so that finding them off after the spin proves the panel turned them off.
  for (auto& effect : panel.effects) effect->SetActive(true);

  panel.ButtonRunRoller();
  ASSERT_TRUE(w().wheel->IsRolling());
  // The prize is known as soon as the spin starts, because the segment is drawn at the start and
  // the turning only leads to it.
  const int won = panel.segmentCoins[w().wheel->randIndex];
  // Read through a reopened store, so the coins must have been saved and not just changed in
  // memory; a player who quits in mid-spin keeps them.
  EXPECT_EQ(w().store().Reopen()->GetInt("Coin", 0), 40 + won) << "saved at once";
  EXPECT_EQ(engine::PlayerPrefs::GetString("TotalSpinsCount", ""), "1");
  EXPECT_EQ(engine::PlayerPrefs::GetString("LastFreeSpinDate", ""), game_test::FileTimeText(kNow));
  EXPECT_EQ(w().coinLabel->text, "40") << "the display waits for the wheel";
  EXPECT_FALSE(panel.wonLabel->gameObject().activeSelf());

  panel.ButtonClose();
  EXPECT_TRUE(UiWorld::Shown(&panel)) << "close does nothing while the wheel turns";
  // A second press during the spin must not count or pay again, so the counter stays at 1.
  panel.ButtonRunRoller();
  EXPECT_EQ(engine::PlayerPrefs::GetString("TotalSpinsCount", ""), "1");

  ASSERT_TRUE(w().FramesUntil([&] { return !w().wheel->IsRolling(); }, 3000));
  EXPECT_EQ(w().coinLabel->text, std::to_string(40 + won));
  EXPECT_TRUE(panel.wonLabel->gameObject().activeSelf());
  EXPECT_EQ(panel.wonLabel->text, "+" + std::to_string(won));
  for (auto& effect : panel.effects) EXPECT_FALSE(effect->activeSelf());
  EXPECT_TRUE(panel.lockAnchor->activeSelf());
  // The pinned clock has not moved during the spin, so the whole six hours are still left.
  EXPECT_EQ(panel.gachaTimeTip->text, "Next free spin in 6h 0m");

  // After 61 s the wait is 21600 - 61 = 21539 s, which is 5 h 58 min 59 s and rounds down to "5h
  // 58m". Both clocks move by the same amount so that they stay in step, and the frames after that
  // let the panel rewrite its text.
  clock_.Set(kNow + std::chrono::seconds(61));
  boot_.Pass(std::chrono::seconds(61));
  w().Frames(61);
  EXPECT_EQ(panel.gachaTimeTip->text, "Next free spin in 5h 58m") << "the time left counts down while open";

  panel.ButtonClose();
  EXPECT_FALSE(UiWorld::Shown(&panel));
  EXPECT_FALSE(w().menu->luckyRollerButton->activeSelf()) << "no longer due";
}

TEST_F(WheelTest, ASpinThatIsNotDueOnlyBuzzes) {
  engine::PlayerPrefs::SetString("TotalSpinsCount", "2");
  engine::PlayerPrefs::SetString("LastFreeSpinDate", game_test::FileTimeText(kNow - std::chrono::hours(1)));
  engine::PlayerPrefs::SetInt("Coin", 40);
  w().Start();
  w().menu->ButtonLuckyRoller();
  w().wheelPanel->ButtonRunRoller();
  EXPECT_FALSE(w().wheel->IsRolling());
  EXPECT_EQ(UiWorld::Played("buttonWrong"), 1);
  EXPECT_EQ(TarvoGameManager::Coin(), 40);
  EXPECT_EQ(engine::PlayerPrefs::GetString("TotalSpinsCount", ""), "2");
  // The last spin was one hour ago, so five of the six hours remain; the refused press did not
  // restart the wait.
  EXPECT_EQ(w().wheelPanel->gachaTimeTip->text, "Next free spin in 5h 0m");
}

TEST_F(WheelTest, ASpinPaidForByAVideoReportsItAndThePanelHearsResultsOnlyWhileOpen) {
  w().Start();
  std::vector<bool> byAds;
  // The address of the vector serves as the key of this listener, which keeps it apart from the
  // panel's own entry.
  w().wheel->resultCallback.Add(&byAds, [&byAds](int, bool ads) { byAds.push_back(ads); });
  EXPECT_EQ(w().wheel->resultCallback.size(), 1u) << "the hidden panel does not listen";
  w().menu->ButtonLuckyRoller();
  EXPECT_EQ(w().wheel->resultCallback.size(), 2u);

  // Starts the spin as if the video had been watched to the end; the free-spin counter must stay
  // untouched.
  w().wheelPanel->PlayAdsSuccess();
  ASSERT_TRUE(w().FramesUntil([&] { return !w().wheel->IsRolling(); }, 3000));
  EXPECT_EQ(byAds, std::vector<bool>{true});
  EXPECT_EQ(engine::PlayerPrefs::GetString("TotalSpinsCount", "absent"), "absent") << "not a free spin";
  EXPECT_TRUE(w().wheelPanel->wonLabel->gameObject().activeSelf());

  w().wheelPanel->ButtonClose();
  // Closing removes the panel's listener and leaves the test's. If it stayed, each reopening could
  // add another one and a result would be handled twice.
  EXPECT_EQ(w().wheel->resultCallback.size(), 1u);
}

// The daily gift ---------------------------------------------------------------------------------------

TEST_F(WheelTest, TheGiftIsDueOnTheFirstRunAndCollectedOnceADay) {
  engine::PlayerPrefs::SetInt("Coin", 5);
  w().Start();
  ASSERT_TRUE(w().menu->giftButton->activeSelf());
  // Showing the menu again must not lose the gift: deciding that it is due does not use it up,
  // only collecting does.
  w().menu->Show(false);
  EXPECT_TRUE(w().menu->giftButton->activeSelf()) << "the first answer is kept";

  w().menu->ButtonGift();
  ASSERT_TRUE(UiWorld::Shown(w().gift));
  EXPECT_TRUE(UiWorld::Shown(w().menu));
  EXPECT_EQ(w().gift->giftLabel->text, "+50");
  w().gift->ButtonCollect();
  EXPECT_EQ(TarvoGameManager::Coin(), 55);
  EXPECT_EQ(w().coinLabel->text, "55");
  // The day is stored as a short local date, and it is read back from a reopened store to show
  // that collecting saved it.
  EXPECT_EQ(w().store().Reopen()->GetString("GetDailyGiftDay", ""), engine::ShortDate(engine::ToLocal(kNow).date));
  EXPECT_FALSE(UiWorld::Shown(w().gift));
  EXPECT_FALSE(w().menu->giftButton->activeSelf());

  // With today's gift taken, the press only plays the wrong-button sound, and the coins stay at 5
  // + 50 = 55.
  w().menu->ButtonGift();
  EXPECT_FALSE(UiWorld::Shown(w().gift));
  EXPECT_EQ(UiWorld::Played("buttonWrong"), 1);
  EXPECT_EQ(TarvoGameManager::Coin(), 55);
}

struct GiftRunCase {
  const char* name;
  std::chrono::hours later;  // the next run, this long after the gift was collected
  bool due;
};

class NextRunGiftTest : public WheelTest, public testing::WithParamInterface<GiftRunCase> {};

TEST_P(NextRunGiftTest, TheNextRun) {
  w().Start();
  w().menu->ButtonGift();
  w().gift->ButtonCollect();
  // The first world is destroyed before the clock moves and the next one is built, which imitates
  // quitting and starting again. Only what was saved in the scratch folder carries over.
  w_.reset();

  clock_.Set(kNow + GetParam().later);
  w_.emplace(scratch_.Path(), ui_test::Catalogue{});
  w().Start();
  EXPECT_EQ(w().menu->giftButton->activeSelf(), GetParam().due);
}

// From 15:00, three hours later is 18:00 on the same date, so the gift is not due; 24 hours later
// the date has changed and it is.
INSTANTIATE_TEST_SUITE_P(Days, NextRunGiftTest,
                         testing::Values(GiftRunCase{"SameDay", std::chrono::hours(3), false},
                                         GiftRunCase{"NextDay", std::chrono::hours(24), true}),
                         [](const testing::TestParamInfo<GiftRunCase>& p) { return std::string(p.param.name); });

TEST_F(WheelTest, ClosingTheGiftWithoutCollectingKeepsItDue) {
  w().Start();
  w().menu->ButtonGift();
  w().gift->ButtonClose();
  EXPECT_FALSE(UiWorld::Shown(w().gift));
  // Closing leaves the menu's button in place and pays nothing, so the player can come back for
  // the gift.
  EXPECT_TRUE(w().menu->giftButton->activeSelf());
  EXPECT_EQ(TarvoGameManager::Coin(), 0);
}

}  // namespace
