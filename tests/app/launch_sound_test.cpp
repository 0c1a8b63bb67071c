// What a scripted launch into the pins sounds like, recorded through SDL's disk audio driver:
// audible with sound on, silence with sound switched off in the player's store.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Recording {
  int16_t peak = 0;
  size_t samples = 0;
};

Recording Read(const std::filesystem::path& raw) {
  std::ifstream in(raw, std::ios::binary);
  Recording r;
  int16_t s = 0;
  while (in.read(reinterpret_cast<char*>(&s), sizeof s)) {
    ++r.samples;
    // Negating INT16_MIN gives 32768, one more than int16_t holds, so that sample counts as 32767.
    const int16_t a = static_cast<int16_t>(s < 0 ? (s == INT16_MIN ? INT16_MAX : -s) : s);
    if (a > r.peak) r.peak = a;
  }
  return r;
}

class LaunchSound : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("pinflick-sound-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, so the test starts from an
    // empty store.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "shot.txt") << "wait 1\ndrag 0.5 0.6 0.5 0.3 0.3\nwait 2.5\n";
  }
  void TearDown() override {
    // A failed test keeps its folder, so out.txt and the recordings can be looked at.
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }
  std::string Binary() const { return std::string(PF_TEST_BINARY_DIR) + "/app/pinflick"; }
  int Run(const std::string& env, const std::string& args) const {
    const std::string cmd = env + " " + Binary() + " --data-dir " + (dir_ / "data").string() + " " + args + " > " +
                            (dir_ / "out.txt").string() + " 2>&1";
    return std::system(cmd.c_str());
  }
  Recording Play(const std::string& name) const {
    const auto raw = dir_ / (name + ".raw");
    // The audio settings go in front of the command as shell assignments and so hold for this one
    // run only.
    EXPECT_EQ(Run("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string(),
                  "--autostart --script " + (dir_ / "shot.txt").string() + " --screenshot " +
                      (dir_ / (name + ".png")).string()),
              0);
    return Read(raw);
  }
  std::filesystem::path dir_;
};

TEST_F(LaunchSound, AudibleWithSoundOnSilentWithSoundOff) {
  const Recording on = Play("on");
  ASSERT_GT(on.samples, 44100u) << "the disk driver recorded less than half a second";
  EXPECT_GT(on.peak, 1500) << "the launch and the pins made no sound";

  ASSERT_EQ(Run("", "prefs set SoundOff 1 --int"), 0);
  const Recording off = Play("off");
  // Without this check a recording of nothing would pass as silence, its peak being 0 as well.
  ASSERT_GT(off.samples, 44100u);
  EXPECT_EQ(off.peak, 0) << "sound switched off in the store, yet something was heard";
}

}  // namespace
