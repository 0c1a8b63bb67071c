// The game drawn offscreen: a frame of a level from the over-look camera must show the scene —
// a sky above a lit lane, white pins with their shadows where the rack stands, the ball at the
// launch spot — not a blank or uniform picture.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

namespace {

struct Picture {
  int w = 0, h = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, stbi_image_free};
  const unsigned char* At(int x, int y) const { return data.get() + (static_cast<size_t>(y) * w + x) * 3; }
};

Picture Load(const std::filesystem::path& file) {
  Picture p;
  int channels = 0;
  p.data.reset(stbi_load(file.string().c_str(), &p.w, &p.h, &channels, 3));
  return p;
}

bool PinWhite(const unsigned char* c) {
  const int lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
  return lo > 185 && hi - lo < 40;
}

class OffscreenFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("pinflick-render-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }
  int Run(const std::string& args, const std::string& environment = "") {
    const std::string cmd = environment + " " + std::string(PF_TEST_BINARY_DIR) + "/app/pinflick --data-dir " +
                            (dir_ / "data").string() + " " + args + " > " + (dir_ / "out.txt").string() + " 2>&1";
    return std::system(cmd.c_str());
  }
  std::filesystem::path dir_;
};

// A rack far up the lane (tests/app/far_rack_level.json in level 1's place): the camera that
// frames it looks far enough ahead to show the sky.
TEST_F(OffscreenFrame, AFarRackShowsSkyLanePinsAndBall) {
  const auto content = dir_ / "content";
  const std::filesystem::path source = PF_TEST_CONTENT_DIR;
  std::filesystem::copy(source, content, std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(source.parent_path() / "tests" / "app" / "far_rack_level.json",
                             content / "templates" / "Levels" / "001.json",
                             std::filesystem::copy_options::overwrite_existing);
  const auto png = dir_ / "s.png";
  ASSERT_EQ(Run("--seed 1 --autostart --frames 90 --content " + content.string() + " --screenshot " + png.string()), 0);
  const Picture p = Load(png);
  ASSERT_TRUE(p.data) << "no picture written";
  EXPECT_EQ(p.w, 540);
  EXPECT_EQ(p.h, 960);

  // Many colours: lighting, shadows and anti-aliasing, not a flat fill.
  std::set<int> colours;
  for (int y = 0; y < p.h; y += 3) {
    for (int x = 0; x < p.w; x += 3) {
      const unsigned char* c = p.At(x, y);
      colours.insert(c[0] << 16 | c[1] << 8 | c[2]);
    }
  }
  EXPECT_GT(colours.size(), 300u);

  // The rack stands ahead, in the middle of the upper half; the lane around it is not white
  // (seed 1 picks a coloured style).
  int pinPixels = 0, laneWhite = 0;
  for (int y = 150; y < 450; ++y) {
    for (int x = 180; x < 360; ++x) pinPixels += PinWhite(p.At(x, y)) ? 1 : 0;
  }
  for (int y = 500; y < 700; ++y) {
    for (int x = 20; x < 120; ++x) laneWhite += PinWhite(p.At(x, y)) ? 1 : 0;
  }
  EXPECT_GT(pinPixels, 150) << "no pin-coloured pixels where the pins stand";
  EXPECT_LT(laneWhite, 50);

  // The sky at the top differs from the lane at the bottom.
  const unsigned char* sky = p.At(p.w / 2, 5);
  const unsigned char* lane = p.At(40, p.h - 60);
  EXPECT_GT(std::abs(sky[0] - lane[0]) + std::abs(sky[1] - lane[1]) + std::abs(sky[2] - lane[2]), 40);
}

// A tall phone's screen: the picture has the window's shape.
TEST_F(OffscreenFrame, ATallWindowDrawsATallPicture) {
  const auto png = dir_ / "tall.png";
  ASSERT_EQ(Run("--seed 1 --autostart --frames 60 --window 450x1050 --screenshot " + png.string()), 0);
  const Picture p = Load(png);
  ASSERT_TRUE(p.data) << "no picture written";
  EXPECT_EQ(p.w, 450);
  EXPECT_EQ(p.h, 1050);
}

TEST_F(OffscreenFrame, TheSameScriptDrawsTheSamePictureHoweverBusyTheMachine) {
  // A bomb going off: its burst of pieces flies in random directions, and the frame is taken while
  // they fly. The runs share the machine with whatever else the test suite runs at the time.
  const std::string script = (dir_ / "bomb.txt").string();
  std::ofstream(script) << "wait 0.5\ndrag 0.5 0.6 0.529630 0.397917 0.1\nwait 2\n";
  std::string pictures[2];
  for (int i = 0; i < 2; ++i) {
    std::filesystem::remove_all(dir_ / "data");
    const auto png = dir_ / ("bomb" + std::to_string(i) + ".png");
    ASSERT_EQ(Run("--autostart --level 52 --frames 115 --script " + script + " --screenshot " + png.string()), 0);
    std::ifstream in(png, std::ios::binary);
    pictures[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(pictures[0].empty());
  EXPECT_TRUE(pictures[0] == pictures[1]) << "two runs of one script drew different pictures";
}

TEST_F(OffscreenFrame, WithoutASoundDeviceTheGameSaysSoOnceAndPlaysSilent) {
  // A sound card that no machine has.
  ASSERT_EQ(
      Run("--autostart --frames 5 --screenshot " + (dir_ / "x.png").string(), "SDL_AUDIODRIVER=alsa AUDIODEV=hw:99"),
      0);
  std::ifstream in(dir_ / "out.txt");
  int said = 0, alsa = 0;
  for (std::string line; std::getline(in, line);) {
    said += line.find("no sound") != std::string::npos;
    alsa += line.rfind("ALSA lib", 0) == 0;
  }
  EXPECT_EQ(said, 1);
  EXPECT_EQ(alsa, 0) << "the sound library's own lines reached the terminal";
}

TEST_F(OffscreenFrame, ScreenshotNeedsAFrameToKeep) {
  EXPECT_NE(Run("--screenshot " + (dir_ / "x.png").string()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.png"));
}

}  // namespace
