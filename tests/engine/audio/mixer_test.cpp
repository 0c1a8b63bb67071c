// The mixer and its limiter on plain buffers, no device: levels, pan, pitch, loops, ramps, the
// listener's gain, running out of voices, and a pile-up that must not reach full scale.
#include "engine/audio/limiter.h"
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using engine::Mixer;
using engine::SoundHandle;
using engine::VoiceStart;

constexpr int kRate = 44100;
constexpr int kBuffer = 512;  // frames per Mix call, as the device asks
constexpr double kPi = 3.14159265358979323846;

// A clip's samples, kept alive by the test for as long as the mixer plays them.
struct TestClip {
  std::vector<float> samples;
  engine::ClipSamples view() const { return {samples.data(), samples.size()}; }
};

TestClip Sine(float amplitude, double hz, int frames) {
  TestClip c;
  for (int i = 0; i < frames; ++i)
    c.samples.push_back(amplitude * static_cast<float>(std::sin(2 * kPi * hz * i / kRate)));
  return c;
}

TestClip Constant(float level, int frames) { return {std::vector<float>(static_cast<size_t>(frames), level)}; }

struct Output {
  std::vector<float> left, right;

  static float Peak(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0;
    for (size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, std::abs(v[i]));
    return p;
  }
  // Frames from the first to the last that are not silent.
  size_t soundingFrames() const {
    size_t first = SIZE_MAX, last = 0;
    for (size_t i = 0; i < left.size(); ++i) {
      if (left[i] != 0.0f || right[i] != 0.0f) {
        first = std::min(first, i);
        last = i;
      }
    }
    return first == SIZE_MAX ? 0 : last - first + 1;
  }
};

Output Render(Mixer& mixer, int frames) {
  Output out;
  std::vector<float> buffer(2 * kBuffer);
  for (int done = 0; done < frames; done += kBuffer) {
    const int n = std::min(kBuffer, frames - done);
    mixer.Mix(buffer.data(), n);
    for (int f = 0; f < n; ++f) {
      out.left.push_back(buffer[static_cast<size_t>(2 * f)]);
      out.right.push_back(buffer[static_cast<size_t>(2 * f + 1)]);
    }
  }
  return out;
}

VoiceStart Voice(const TestClip& clip, float gain, float pan = 0.0f, float rate = 1.0f, bool loop = false) {
  VoiceStart v;
  v.clip = clip.view();
  v.gain = gain;
  v.pan = pan;
  v.rate = rate;
  v.loop = loop;
  return v;
}

// ---------------------------------------------------------------------------------------------
// Levels: a -3 dBFS tone, as the synthesised clips peak, played by one voice or piled up.

struct LevelCase {
  const char* name;
  int voices;
  float gain, pan, master;
  float left, right;  // expected peaks; when limited, only their ratio
  bool limited;       // the sum passes the ceiling: it must come out at the ceiling, no higher
};

class MixLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(MixLevel, ComesOutAtItsLevelOrAtTheCeiling) {
  const LevelCase& c = GetParam();
  const TestClip tone = Sine(0.708f, 440, kRate / 2);
  Mixer mixer;
  mixer.SetMasterGain(c.master);
  for (int i = 0; i < c.voices; ++i) ASSERT_TRUE(mixer.Start(Voice(tone, c.gain, c.pan))) << i;
  const Output out = Render(mixer, kRate);
  const float ceiling = mixer.limiter().ceiling();
  const float left = Output::Peak(out.left), right = Output::Peak(out.right);
  if (c.limited) {
    EXPECT_LE(std::max(left, right), ceiling * 1.0001f) << c.name;
    EXPECT_GT(std::max(left, right), 0.9f * ceiling) << c.name << ": limited far more than it needs";
    // One gain for both sides: the pile-up stays where it was.
    EXPECT_NEAR(left / right, c.left / c.right, 0.01f) << c.name;
  } else {
    EXPECT_NEAR(left, c.left, 0.002f) << c.name;
    EXPECT_NEAR(right, c.right, 0.002f) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MixLevel,
                         ::testing::Values(
                             // Volume 1 with the game's headroom of 0.5: -9 dBFS, far below the limiter's ceiling.
                             LevelCase{"OneVoiceAtItsLevel", 1, 0.5f, 0.0f, 1.0f, 0.354f, 0.354f, false},
                             LevelCase{"VolumeTwoIsTwiceAsLoud", 1, 1.0f, 0.0f, 1.0f, 0.708f, 0.708f, false},
                             LevelCase{"PannedRightIsLouderOnTheRight", 1, 0.5f, 0.3f, 1.0f, 0.248f, 0.354f, false},
                             LevelCase{"PannedLeftIsLouderOnTheLeft", 1, 0.5f, -0.3f, 1.0f, 0.354f, 0.248f, false},
                             LevelCase{"HalfTheListenerVolume", 1, 0.5f, 0.0f, 0.5f, 0.177f, 0.177f, false},
                             LevelCase{"ListenerOffIsSilence", 4, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, false},
                             LevelCase{"TwoVoicesStillFit", 2, 0.5f, 0.0f, 1.0f, 0.708f, 0.708f, false},
                             LevelCase{"EightVoicesPileUp", 8, 0.5f, 0.0f, 1.0f, 1, 1, true},
                             LevelCase{"ThirtyTwoLoudVoices", 32, 1.0f, 0.0f, 1.0f, 1, 1, true},
                             LevelCase{"ThirtyTwoLoudVoicesToOneSide", 32, 1.0f, 0.3f, 1.0f, 0.7f, 1, true}),
                         [](const ::testing::TestParamInfo<LevelCase>& p) { return std::string(p.param.name); });

TEST(Mixer, APileUpThatEndsLetsTheNextSoundThroughAtItsLevel) {
  const TestClip loud = Sine(1.0f, 300, kRate / 10);
  const TestClip tone = Sine(0.708f, 440, kRate);
  Mixer mixer;
  for (int i = 0; i < 16; ++i) mixer.Start(Voice(loud, 1.0f));
  Render(mixer, kRate / 10);
  EXPECT_LT(mixer.limiter().gain(), 0.1f);
  mixer.Start(Voice(tone, 0.5f));
  const Output out = Render(mixer, kRate);
  // Recovery with a 0.1 s time constant: under the tone's level at first (once the pile-up's last
  // frames are out), at it 0.6 s on.
  const auto tail = static_cast<size_t>(mixer.latencyFrames() + 1);
  EXPECT_LT(Output::Peak(out.left, tail, kRate / 20), 0.3f);
  EXPECT_NEAR(Output::Peak(out.left, kRate * 3 / 5), 0.354f, 0.003f);
}

// ---------------------------------------------------------------------------------------------
// One bad voice never silences what comes after it: a damaged clip or a gain that is not a number
// ends that voice, and the next sound is heard at its level.

struct BadVoiceCase {
  const char* name;
  float sample;  // written into the middle of the bad clip
  float gain;
};

class BadVoice : public ::testing::TestWithParam<BadVoiceCase> {};

TEST_P(BadVoice, EndsAloneAndTheNextSoundIsHeardAtItsLevel) {
  const BadVoiceCase& c = GetParam();
  TestClip bad = Sine(0.708f, 300, kRate / 10);
  bad.samples[bad.samples.size() / 2] = c.sample;
  const TestClip tone = Sine(0.708f, 440, kRate / 2);
  Mixer mixer;
  mixer.Start(Voice(bad, c.gain));
  const Output during = Render(mixer, kRate / 10);
  for (size_t i = 0; i < during.left.size(); ++i)
    ASSERT_TRUE(std::isfinite(during.left[i]) && std::isfinite(during.right[i])) << i;
  EXPECT_EQ(mixer.playingCount(), 0);
  mixer.Start(Voice(tone, 0.5f));
  const Output after = Render(mixer, kRate / 2);
  EXPECT_NEAR(Output::Peak(after.left, kRate / 4), 0.354f, 0.003f);
}

INSTANTIATE_TEST_SUITE_P(Mixer, BadVoice,
                         ::testing::Values(BadVoiceCase{"NotANumberInTheClip", NAN, 1.0f},
                                           BadVoiceCase{"InfinityInTheClip", INFINITY, 1.0f},
                                           BadVoiceCase{"AnInfiniteGain", 0.5f, INFINITY},
                                           BadVoiceCase{"AGainThatIsNotANumber", 0.5f, NAN}),
                         [](const ::testing::TestParamInfo<BadVoiceCase>& p) { return std::string(p.param.name); });

TEST(Limiter, AFrameThatIsNotANumberLeavesItsStateSound) {
  engine::Limiter limiter(kRate, {});
  std::vector<float> buffer(2 * kBuffer, 0.25f);
  buffer[10] = NAN;
  buffer[21] = INFINITY;
  buffer[33] = -INFINITY;
  limiter.Process(buffer.data(), kBuffer);
  for (float s : buffer) ASSERT_TRUE(std::isfinite(s));
  std::vector<float> next(2 * kBuffer, 0.25f);
  limiter.Process(next.data(), kBuffer);
  EXPECT_FLOAT_EQ(next.back(), 0.25f);
  EXPECT_FLOAT_EQ(limiter.gain(), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Pitch: the clip is read faster or slower, so it lasts 1 / rate as long.

TEST(Mixer, PitchSetsHowLongAClipLasts) {
  const TestClip clip = Constant(0.25f, 8000);
  for (float rate : {1.0f, 2.0f, 0.5f, 1.5f}) {
    Mixer mixer;
    ASSERT_TRUE(mixer.Start(Voice(clip, 1.0f, 0.0f, rate)));
    const Output out = Render(mixer, 20000);
    EXPECT_NEAR(double(out.soundingFrames()), 8000.0 / rate, 2.0) << "rate " << rate;
    EXPECT_EQ(mixer.playingCount(), 0) << "rate " << rate;
  }
}

TEST(Mixer, PitchTwoPlaysAnOctaveUp) {
  const TestClip tone = Sine(0.5f, 441, kRate);  // 100 samples a cycle
  Mixer mixer;
  mixer.Start(Voice(tone, 1.0f, 0.0f, 2.0f));
  const Output out = Render(mixer, kRate / 4);
  int rising = 0;
  for (size_t i = 1000; i < 10000; ++i) rising += out.left[i - 1] < 0 && out.left[i] >= 0;
  EXPECT_NEAR(rising, 180, 1);  // 9000 samples at 50 a cycle
}

// ---------------------------------------------------------------------------------------------
// Loops, ramps and stops.

class MixerLoop : public ::testing::Test {
 protected:
  // A steady level makes every gain the mixer applies visible sample by sample.
  const TestClip steady_ = Constant(0.5f, 3000);
  Mixer mixer_;
  int latency_ = mixer_.latencyFrames();

  SoundHandle StartLoop(float gain) { return mixer_.Start(Voice(steady_, gain, 0.0f, 1.0f, true)); }
  static float LargestStep(const std::vector<float>& v) {
    float step = 0;
    for (size_t i = 1; i < v.size(); ++i) step = std::max(step, std::abs(v[i] - v[i - 1]));
    return step;
  }
};

TEST_F(MixerLoop, PlaysOnUntilStoppedThenFadesOut) {
  const SoundHandle loop = StartLoop(1.0f);
  ASSERT_TRUE(loop);
  const Output on = Render(mixer_, 10 * 3000);
  EXPECT_TRUE(mixer_.IsPlaying(loop));
  EXPECT_FLOAT_EQ(on.left.back(), 0.5f);
  EXPECT_LT(LargestStep(on.left), 0.5f / 400) << "a loop glides in";

  mixer_.Stop(loop);
  const Output off = Render(mixer_, 2048);
  EXPECT_FALSE(mixer_.IsPlaying(loop));
  EXPECT_EQ(mixer_.playingCount(), 0);
  EXPECT_LT(LargestStep(off.left), 0.5f / 300) << "the stop fades";
  EXPECT_EQ(Output::Peak(off.left, 600), 0.0f) << "silent once the few ms of the fade are over";
}

TEST_F(MixerLoop, AVolumeChangeGlidesInsteadOfJumping) {
  const SoundHandle loop = StartLoop(1.0f);
  Render(mixer_, 4096);
  mixer_.SetGain(loop, 0.2f);
  const Output out = Render(mixer_, 4096);
  EXPECT_LT(LargestStep(out.left), (0.5f - 0.1f) / 300);
  EXPECT_FLOAT_EQ(out.left.back(), 0.1f);
  // Falling all the way, never past where it is going.
  for (size_t i = 1; i < out.left.size(); ++i) ASSERT_LE(out.left[i], out.left[i - 1] + 1e-6f) << i;
  EXPECT_GE(Output::Peak(out.left) - 0.5f, -1e-6f);
}

TEST_F(MixerLoop, FollowsTheListenerOffAndBackOn) {
  StartLoop(1.0f);
  Render(mixer_, 4096);
  mixer_.SetMasterGain(0.0f);
  const Output off = Render(mixer_, 4096);
  EXPECT_LT(LargestStep(off.left), 0.5f / 300) << "switched off without a click";
  EXPECT_EQ(Output::Peak(off.left, 1024), 0.0f);
  mixer_.SetMasterGain(1.0f);
  const Output on = Render(mixer_, 4096);
  EXPECT_LT(LargestStep(on.left), 0.5f / 300);
  EXPECT_FLOAT_EQ(on.left.back(), 0.5f);
}

TEST_F(MixerLoop, MovesBetweenTheSpeakersAndChangesPitchWhilePlaying) {
  const SoundHandle loop = StartLoop(1.0f);
  Render(mixer_, 4096);
  mixer_.SetPan(loop, 0.5f);
  mixer_.SetRate(loop, 2.0f);
  const Output out = Render(mixer_, 4096);
  EXPECT_FLOAT_EQ(out.left.back(), 0.25f);
  EXPECT_FLOAT_EQ(out.right.back(), 0.5f);
  EXPECT_TRUE(mixer_.IsPlaying(loop));
}

// ---------------------------------------------------------------------------------------------
// Voices and handles.

TEST(Mixer, DropsWhenEveryVoiceIsBusyAndReusesAFreedOne) {
  const TestClip clip = Constant(0.01f, kRate);
  engine::MixerSettings settings;
  settings.voices = 4;
  Mixer mixer(settings);
  std::vector<SoundHandle> playing;
  for (int i = 0; i < 4; ++i) playing.push_back(mixer.Start(Voice(clip, 1.0f)));
  EXPECT_FALSE(mixer.Start(Voice(clip, 1.0f))) << "every voice is busy";
  EXPECT_EQ(mixer.playingCount(), 4);

  mixer.Stop(playing[1]);
  Render(mixer, 2048);
  EXPECT_FALSE(mixer.IsPlaying(playing[1]));
  const SoundHandle next = mixer.Start(Voice(clip, 1.0f));
  ASSERT_TRUE(next);
  EXPECT_EQ(next.voice, playing[1].voice);
  // The stale handle reaches nothing on the reused voice.
  mixer.Stop(playing[1]);
  mixer.SetGain(playing[1], 0.0f);
  EXPECT_TRUE(mixer.IsPlaying(next));
  const Output out = Render(mixer, 2048);
  EXPECT_NEAR(Output::Peak(out.left, 1024), 0.04f, 1e-5f);
  for (const SoundHandle& h : {playing[0], playing[2], playing[3]}) EXPECT_TRUE(mixer.IsPlaying(h)) << h.voice;
}

TEST(Mixer, RefusesAClipWithoutSamplesAndSurvivesBadNumbers) {
  Mixer mixer;
  EXPECT_FALSE(mixer.Start(VoiceStart{}));
  const TestClip clip = Constant(0.5f, 1000);
  const SoundHandle h = mixer.Start(Voice(clip, NAN, NAN, NAN, true));
  ASSERT_TRUE(h);
  mixer.SetGain(h, INFINITY);
  const Output out = Render(mixer, 2048);
  for (float s : out.left) ASSERT_TRUE(std::isfinite(s));
  EXPECT_EQ(Output::Peak(out.left), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// The limiter alone: whatever comes in, nothing above the ceiling comes out.

struct LimiterCase {
  const char* name;
  float amplitude;
  int period;  // frames; 0: a single impulse
};

class LimiterCeiling : public ::testing::TestWithParam<LimiterCase> {};

TEST_P(LimiterCeiling, HoldsWhateverComesIn) {
  const LimiterCase& c = GetParam();
  engine::Limiter limiter(kRate);
  std::vector<float> buffer(2 * 8192, 0.0f);
  for (int f = 0; f < 8192; ++f) {
    float s = 0;
    if (c.period == 0) {
      s = f == 1000 ? c.amplitude : 0.0f;
    } else {
      s = f % c.period < c.period / 2 ? c.amplitude : -c.amplitude;  // a square: the hardest case
    }
    buffer[static_cast<size_t>(2 * f)] = s;
    buffer[static_cast<size_t>(2 * f + 1)] = -0.5f * s;
  }
  limiter.Process(buffer.data(), 8192);
  float peak = 0;
  for (float s : buffer) peak = std::max(peak, std::abs(s));
  EXPECT_LE(peak, limiter.ceiling() * 1.0001f) << c.name;
  EXPECT_GT(peak, 0.5f * limiter.ceiling()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LimiterCeiling,
                         ::testing::Values(LimiterCase{"Impulse", 4.0f, 0}, LimiterCase{"SquareJustOver", 0.95f, 100},
                                           LimiterCase{"LoudSquare", 30.0f, 100}, LimiterCase{"LowSquare", 5.0f, 2000},
                                           LimiterCase{"HighSquare", 5.0f, 4}),
                         [](const ::testing::TestParamInfo<LimiterCase>& p) { return std::string(p.param.name); });

}  // namespace
