// What whole shots sound like, recorded through SDL's disk audio driver from the real game: a
// strike and a bomb level pile many sounds up at once, yet no sample reaches full scale; pins hit
// off to one side are louder on that side; a bomb's boom is heard as a long low thump, which a
// level without bombs never makes.
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
// The master bus's limiter ceiling, -1 dBFS, with a sample of rounding.
constexpr int kCeiling = 29205;

struct Recording {
  std::vector<int16_t> left, right;

  static Recording Read(const fs::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    Recording r;
    int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
      r.left.push_back(frame[0]);
      r.right.push_back(frame[1]);
    }
    return r;
  }

  int peak() const {
    int p = 0;
    for (const auto* side : {&left, &right}) {
      for (int16_t s : *side) p = std::max(p, std::abs(int(s)));
    }
    return p;
  }

  // Stretches of 10 ms with something to hear, by the side that is clearly (20 % in energy) louder.
  struct Lean {
    int left = 0, right = 0, even = 0;
  };
  Lean lean() const {
    Lean l;
    const size_t w = kRate / 100;
    for (size_t i = 0; i + w <= left.size(); i += w) {
      double el = 0, er = 0;
      for (size_t j = i; j < i + w; ++j) {
        el += double(left[j]) * left[j];
        er += double(right[j]) * right[j];
      }
      if (el + er < 2.0 * w * 300 * 300) continue;  // near silence leans nowhere
      if (er > 1.2 * el) {
        ++l.right;
      } else if (el > 1.2 * er) {
        ++l.left;
      } else {
        ++l.even;
      }
    }
    return l;
  }

  // The longest run, in seconds, of 50 ms stretches whose sound below about 100 Hz is strong (an
  // RMS of 6 % of full scale): a boom lasts half a second, a wall's knock a fraction of that.
  double longestLowThump() const {
    const double k = 1.0 - std::exp(-2.0 * 3.14159265358979323846 * 100.0 / kRate);
    double y1 = 0, y2 = 0, sumSq = 0, longest = 0, run = 0;
    const size_t w = kRate / 20;
    for (size_t i = 0; i < left.size(); ++i) {
      const double x = (double(left[i]) + right[i]) / 2.0 / 32768.0;
      y1 += k * (x - y1);
      y2 += k * (y1 - y2);
      sumSq += y2 * y2;
      if ((i + 1) % w != 0) continue;
      run = std::sqrt(sumSq / w) > 0.06 ? run + 0.05 : 0.0;
      longest = std::max(longest, run);
      sumSq = 0;
    }
    return longest;
  }
};

enum class Side { kCentre, kLeft, kRight };

struct ShotCase {
  const char* name;
  int level;
  const char* script;
  bool pileUp;  // many sounds at once: loud, right up to the limiter
  bool boom;
  Side side;                      // where the pins that are hit stand
  const char* fixture = nullptr;  // a level file of tests/app played in the level's place, or none
};

class RecordedShot : public ::testing::TestWithParam<ShotCase> {
 protected:
  Recording Play(const ShotCase& c) {
    const fs::path dir = scratch_.Path();
    std::ofstream(dir / "shot.txt") << c.script;
    std::string content;
    if (c.fixture) {
      const fs::path source = PF_TEST_CONTENT_DIR;
      char file[16];
      std::snprintf(file, sizeof file, "%03d.json", c.level);
      fs::copy(source, dir / "content", fs::copy_options::recursive);
      fs::copy_file(source.parent_path() / "tests" / "app" / c.fixture, dir / "content" / "templates" / "Levels" / file,
                    fs::copy_options::overwrite_existing);
      content = " --content " + (dir / "content").string();
    }
    const fs::path raw = dir / "out.raw";
    const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string() + " " + PF_TEST_BINARY_DIR +
                            "/app/pinflick --data-dir " + (dir / "data").string() + " --level " +
                            std::to_string(c.level) + content + " --autostart --script " + (dir / "shot.txt").string() +
                            " --screenshot " + (dir / "last.png").string() + " > " + (dir / "out.txt").string() +
                            " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "see " << (dir / "out.txt");
    return Recording::Read(raw);
  }

  pf_test_support::ScratchFolder scratch_{"mix_recording_test"};
};

TEST_P(RecordedShot, NeverReachesFullScaleAndSoundsWhereItHappens) {
  const ShotCase& c = GetParam();
  const Recording r = Play(c);
  // Offscreen runs keep a virtual clock, so how much real time the device records depends on the
  // machine's speed; half a second is far below what any run takes.
  ASSERT_GT(r.left.size(), size_t(kRate / 2)) << c.name << ": the disk driver recorded less than half a second";

  EXPECT_LE(r.peak(), kCeiling) << c.name << ": past the limiter's ceiling";
  EXPECT_LT(r.peak(), 32767) << c.name << ": full scale";
  if (c.pileUp) {
    EXPECT_GT(r.peak(), 20000) << c.name << ": no pile-up was heard";
  }

  if (c.boom) {
    EXPECT_GE(r.longestLowThump(), 0.3) << c.name << ": no boom";
  } else {
    EXPECT_LT(r.longestLowThump(), 0.3) << c.name << ": a boom without a bomb";
  }

  const Recording::Lean lean = r.lean();
  switch (c.side) {
    case Side::kCentre:
      EXPECT_LE(lean.left + lean.right, lean.even / 10) << c.name << ": pins in the middle, yet the sound leans";
      break;
    case Side::kRight:
      EXPECT_GE(lean.right, 10) << c.name;
      EXPECT_GT(lean.right, 4 * lean.left) << c.name << ": pins on the right, yet not louder on the right";
      break;
    case Side::kLeft:
      EXPECT_GE(lean.left, 10) << c.name;
      EXPECT_GT(lean.left, 4 * lean.right) << c.name << ": pins on the left, yet not louder on the left";
      break;
  }
}

// The pulls come from the level solver: a full strike on level 1, both bombs of level 52 with
// every pin, and a first shot into racks that stand far off to one side (levels of their own in
// the places of levels 11 and 12).
INSTANTIATE_TEST_SUITE_P(
    Levels, RecordedShot,
    ::testing::Values(ShotCase{"StrikeOnLevelOne", 1, "wait 0.5\ndrag 0.5 0.6 0.498148 0.396875 0.1\nwait 2\n", true,
                               false, Side::kCentre},
                      ShotCase{"BombsOnLevelFiftyTwo", 52, "wait 0.5\ndrag 0.5 0.6 0.529630 0.397917 0.1\nwait 3.8\n",
                               true, true, Side::kCentre},
                      ShotCase{"PinsOnTheRight", 12, "wait 0.5\ndrag 0.5 0.6 0.542593 0.35 0.1\nwait 2\n", false, false,
                               Side::kRight, "pins_right_level.json"},
                      ShotCase{"PinsOnTheLeft", 11, "wait 0.5\ndrag 0.5 0.6 0.457407 0.35 0.1\nwait 2\n", false, false,
                               Side::kLeft, "pins_left_level.json"}),
    [](const ::testing::TestParamInfo<ShotCase>& p) { return std::string(p.param.name); });

}  // namespace
