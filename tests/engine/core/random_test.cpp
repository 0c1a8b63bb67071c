// The seeded random source: reproducible sequences (replays and shared seeds rely on them) and
// range reductions that stay inside their bounds.
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace {

// Tests that the generator repeats its sequence for a given seed and that its ranges keep to their
// bounds. Draw takes raw 32-bit values and moves the generator on, so the sequence tests compare
// whole runs of it. The range tests use fixed seeds, which makes their many draws come out the
// same on each run.
std::vector<uint32_t> Draw(engine::Random& r, int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(r.NextU32());
  return out;
}

TEST(RandomTest, SameSeedSameSequenceAndReseedingRestarts) {
  engine::Random a(1234), b(1234), c(1235);
  const auto first = Draw(a, 1000);
  EXPECT_EQ(first, Draw(b, 1000));
  EXPECT_NE(first, Draw(c, 1000));
  a.Seed(1234);
  EXPECT_EQ(a.seed(), 1234u);
  EXPECT_EQ(Draw(a, 1000), first);
}

// The generator is xoroshiro128+ seeded through splitmix64; these values were worked out apart
// from the engine. A change here changes every replay.
TEST(RandomTest, SequenceIsPinned) {
  // An all-zero state would make this kind of generator return zeros for ever, so seed 0 is pinned
  // as well: the seeding step has to turn it into a usable state.
  engine::Random zero(0), one(1);
  EXPECT_EQ(Draw(zero, 4), (std::vector<uint32_t>{0x509946a4, 0xd805fcac, 0xdadc02f3, 0x622e4dd9}));
  EXPECT_EQ(Draw(one, 4), (std::vector<uint32_t>{0x4ff5bb8d, 0xf4bb6363, 0x676ce74b, 0x85a5e215}));
}

TEST(RandomTest, IntegerRangeIsHalfOpenAndReachesBothEnds) {
  struct Case {
    int min, max;
  };
  for (const Case c : {Case{0, 1}, Case{0, 6}, Case{-3, 3}, Case{100, 103}}) {
    engine::Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      const int v = r.Range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      seen.insert(v);
    }
    // With at most six possible values, 2000 draws are ample to meet each one. {-3, 3} must give
    // -3 to 2, which is 3 - (-3) = 6 values.
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.max - c.min)) << "[" << c.min << ", " << c.max << ")";
  }
}

TEST(RandomTest, EmptyOrReversedIntegerRangeGivesItsMinimum) {
  engine::Random r(7);
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(7, 3), 7);
}

TEST(RandomTest, WidestIntegerRangeStaysInBounds) {
  engine::Random r(9);
  bool negative = false, positive = false;
  for (int i = 0; i < 1000; ++i) {
    // The width, INT_MAX - INT_MIN, is 4294967295: too large for an int, but it fits in 32
    // unsigned bits.
    const int v = r.Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive);
}

TEST(RandomTest, FloatRangeIsClosedAndValueIsBelowOne) {
  engine::Random r(11);
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 5000; ++i) {
    const float v = r.Range(-2.0f, 3.0f);
    ASSERT_GE(v, -2.0f);
    ASSERT_LE(v, 3.0f);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    const float u = r.Value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
  // The last tenth at either end is 2% of a range 5 wide, about 100 of the 5000 draws.
  EXPECT_LT(lowest, -1.9f);
  EXPECT_GT(highest, 2.9f);
  EXPECT_EQ(r.Range(4.0f, 4.0f), 4.0f);
}

}  // namespace
