// A counter that rolls to each new number over its duration in real time.
#include "ui_world.h"

#include "engine/ui/number_roll.h"

#include <gtest/gtest.h>

namespace {

using ui_test::UiWorld;

// Puts a NumberRoll beside a Label on one object and reads the count back from the label's text
// after running frames. The members initialise in the order declared, so w must come before label,
// and label before roll.
struct Counter {
  UiWorld w;
  engine::Label* label = &w.Add<engine::Label>("Coins");
  engine::NumberRoll* roll = label->gameObject().AddComponent<engine::NumberRoll>();
  int Shown() const { return std::stoi(label->text); }
};

TEST(NumberRollTest, TheFirstValueShowsAtOnceAndLaterOnesRollThereInTheDuration) {
  Counter c;
  c.roll->RollTo(40);
  EXPECT_EQ(c.label->text, "40");

  c.roll->RollTo(100);
  c.w.RunSeconds(0.1);
  EXPECT_GT(c.Shown(), 40);
  EXPECT_LT(c.Shown(), 100);
  c.w.RunSeconds(0.35);
  EXPECT_EQ(c.label->text, "100");
  EXPECT_FALSE(c.roll->rolling());
}

TEST(NumberRollTest, ItRollsOnRealTimeAndDownAsWellAsUp) {
  Counter c;
  // The first value shows at once, so only the second call starts a roll, here downwards and with
  // game time stopped.
  c.roll->RollTo(500);
  engine::Engine::time().timeScale = 0.0f;
  c.roll->RollTo(300);
  c.w.RunSeconds(0.5);
  engine::Engine::time().timeScale = 1.0f;
  EXPECT_EQ(c.label->text, "300") << "a paused game still counts";
}

TEST(NumberRollTest, ANewValueMidRollGoesOnFromTheNumberShownAndEndsOnTheLastValue) {
  Counter c;
  c.roll->RollTo(0);
  c.roll->RollTo(200);
  c.w.RunSeconds(0.2);
  const int midway = c.Shown();
  c.roll->RollTo(150);  // a purchase while the coins still count up
  c.w.Run(1);
  // One frame has run since midway was read, so a small step is allowed.
  EXPECT_LE(std::abs(c.Shown() - midway), 60) << "no jump back to the start";
  c.w.RunSeconds(0.5);
  EXPECT_EQ(c.label->text, "150");
}

// Held while coins fly to it: it stays on its number whatever it is given, lets on as far as each
// landing says, and on release ends on the last value given.
TEST(NumberRollTest, HeldItCountsOnlyAsFarAsEachStepAndEndsOnTheLastValueWhenLetGo) {
  Counter c;
  c.roll->RollTo(100);
  c.roll->Hold();
  c.roll->RollTo(160);
  c.w.RunSeconds(0.5);
  EXPECT_EQ(c.label->text, "100") << "held, yet it rolled";
  c.roll->RollShare(0.5f);
  c.w.RunSeconds(0.5);
  EXPECT_EQ(c.label->text, "130");
  c.roll->RollShare(0.25f);  // never back
  c.w.RunSeconds(0.5);
  EXPECT_EQ(c.label->text, "130");
  c.roll->RollTo(180);  // more coins meanwhile
  c.roll->RollShare(1.0f);
  c.roll->Release();
  c.w.RunSeconds(0.5);
  EXPECT_EQ(c.label->text, "180");
  EXPECT_FALSE(c.roll->rolling());

  c.roll->Hold();
  c.roll->Set(90);  // out of sight: shown at once, and no longer held
  EXPECT_EQ(c.label->text, "90");
  c.roll->RollTo(95);
  c.w.RunSeconds(0.5);
  EXPECT_EQ(c.label->text, "95");
}

}  // namespace
