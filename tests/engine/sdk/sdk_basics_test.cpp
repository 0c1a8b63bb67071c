// The pieces under the simulated SDKs: the --ads words, the SDK events' subscriptions, and the SDK
// system's queue of real-time work.
#include "engine/core/engine.h"
#include "engine/sdk/ads_mode.h"
#include "engine/sdk/sdk_event.h"
#include "engine/sdk/sdk_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::sdk::AdsMode;
using engine::sdk::EventToken;
using engine::sdk::ParseAdsMode;
using engine::sdk::SdkEvent;

// Checks both directions from one table, so that each word and its mode stay paired when either
// function changes.
TEST(AdsModeWords, ParseToTheirModeAndBack) {
  const std::pair<const char*, AdsMode> cases[] = {
      {"watch", AdsMode::Watch},
      {"close-early", AdsMode::CloseEarly},
      {"close-then-reward", AdsMode::CloseThenReward},
      {"skip", AdsMode::Skip},
      {"none", AdsMode::None},
      {"fail-load", AdsMode::FailLoad},
  };
  for (const auto& [word, mode] : cases) {
    EXPECT_EQ(ParseAdsMode(word), mode) << word;
    EXPECT_EQ(engine::sdk::AdsModeWord(mode), word);
  }
}

// Matching is exact: a capital, an underscore for the hyphen, an empty word and a longer word are
// all refused.
TEST(AdsModeWords, AWrongWordIsNamedWithTheChoices) {
  for (const char* word : {"Watch", "close_early", "", "skipped"}) {
    std::string error;
    EXPECT_FALSE(ParseAdsMode(word, &error)) << word;
    // The message puts the word in quotes, so even the empty word leaves a visible '' in it.
    EXPECT_NE(error.find("'" + std::string(word) + "'"), std::string::npos) << error;
    EXPECT_NE(error.find("close-then-reward"), std::string::npos) << error;
  }
}

TEST(SdkEvents, RemovingThenAddingLeavesOneSubscription) {
  SdkEvent<int> event;
  std::vector<int> calls;
  // No subscription has this token yet, so the first Remove must do nothing. Later rounds remove
  // the handler of the round before, which leaves one of the three.
  EventToken token = 0;
  for (int round = 0; round < 3; ++round) {  // as a repeated initialisation does
    event.Remove(token);
    token = event.Add([&](int v) { calls.push_back(v); });
  }
  event.Remove(12345);  // never given out
  event.Raise(7);
  EXPECT_EQ(calls, std::vector<int>{7});
  EXPECT_EQ(event.count(), 1u);
}

TEST(SdkEvents, HandlersMayChangeTheListWhileItIsRaised) {
  SdkEvent<> event;
  std::vector<std::string> calls;
  // The first handler captures both tokens by reference, since neither has its value yet when that
  // handler is created.
  EventToken first = 0, second = 0;
  first = event.Add([&] {
    calls.push_back("first");
    event.Remove(first);   // itself, while running
    event.Remove(second);  // one not reached yet
    event.Add([&] { calls.push_back("added"); });
  });
  second = event.Add([&] { calls.push_back("second"); });
  // A removal takes effect at once, even for a handler still to come in this raise, while an added
  // handler waits for the next raise.
  event.Raise();
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
  event.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

// With frames of 1/60 s, work due at 0.05 s runs on the third frame. "b" is queued before "a" but
// is due later, so the due time comes first in the ordering; "b" and "c" are due together and keep
// the order they were queued in.
TEST(SdkSystemQueue, RunsWorkOnTheFrameItIsDueInOrderAndNeverWithinTheFrameThatQueuedIt) {
  engine::Engine e;
  engine::sdk::SdkSystem sdk;
  e.AddSystem(&sdk);
  std::vector<std::string> ran;
  sdk.After(0.05, [&] { ran.push_back("b"); });
  sdk.After(0.0, [&] {
    ran.push_back("a");
    sdk.After(0.0, [&] { ran.push_back("a2"); });  // queued by work: the next frame
  });
  sdk.After(0.05, [&] { ran.push_back("c"); });
  EXPECT_TRUE(ran.empty()) << "nothing runs inside After";
  e.RunFrame(1.0 / 60);
  EXPECT_EQ(ran, std::vector<std::string>{"a"});
  e.RunFrame(1.0 / 60);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "a2"}));
  e.RunFrame(1.0 / 60);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "a2", "b", "c"})) << "3 frames make 0.05 s";
  // Work that has run must leave the queue, including the piece queued from inside another.
  EXPECT_EQ(sdk.pending(), 0u);
}

TEST(SdkSystemQueue, FollowsRealTimeNotGameTime) {
  engine::Engine e;
  engine::sdk::SdkSystem sdk;
  e.AddSystem(&sdk);
  engine::Engine::time().timeScale = 0;
  bool ran = false;
  sdk.After(1.0, [&] { ran = true; });
  // 59 frames make about 0.983 s, just short of the due time, so the next frame alone decides the
  // test.
  for (int i = 0; i < 59; ++i) e.RunFrame(1.0 / 60);
  EXPECT_FALSE(ran);
  e.RunFrame(1.0 / 60);
  EXPECT_TRUE(ran) << "60 frames of 1/60 s make the second, though the game is paused";
}

}  // namespace
