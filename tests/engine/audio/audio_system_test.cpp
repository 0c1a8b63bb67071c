// The audio system on SDL's disk driver, which writes what a speaker would play to a file, in real
// time: sounds reach it, at the volume asked for (louder above 1) and leaning to the side they come
// from; silence when the listener is muted; overlapping sounds keep playing; a loop plays on until
// stopped; broken clips and a missing device leave the game running silent; a device opened in the
// background skips the one-shots asked for meanwhile and starts the loops once it is taken over.
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/listener.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/data_error.h"
#include "engine/data/resources.h"

#include "scratch_folder.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::AssetRef;
using engine::AudioSystem;

// Paths are relative to the content folder a test gives its Resources, as the test that builds its
// own content folder shows.
const AssetRef kCoin{"sounds/coin.json"};
const AssetRef kClick{"sounds/click.json"};
const AssetRef kPinHit{"sounds/pin_hit_1.json"};
const AssetRef kWin{"sounds/win.json"};

// Asks which drivers are compiled into SDL. That list needs no SDL start-up, so SetUp can call
// this before any device is opened.
bool HasAudioDriver(const std::string& name) {
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    if (name == SDL_GetAudioDriver(i)) return true;
  }
  return false;
}

// What the device wrote, split by side. Each vector holds one entry per frame, so left.size() is
// the length in frames: 26460 of them at 44100 Hz are 0.6 s.
struct Recording {
  std::vector<int16_t> left, right;
  int rate = 0;

  // Gives 0 for an empty vector, so a peak of 0 proves silence only if something was recorded.
  // Samples are widened to int because -32768 has no positive counterpart in 16 bits.
  static int Peak(const std::vector<int16_t>& v) {
    int p = 0;
    for (int16_t s : v) p = std::max(p, std::abs(int(s)));
    return p;
  }
  int peak() const { return std::max(Peak(left), Peak(right)); }
  double seconds() const { return rate ? double(left.size()) / rate : 0; }
};

// Points SDL at a raw file and reads that file back as the result. The driver choice, SDL's log
// function, the console level and the listener's volume belong to the whole process, so SetUp sets
// them afresh for each test and TearDown puts the last three back.
class DiskAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping leaves SetUp at once, so the members below keep their empty defaults, but TearDown
    // still runs.
    if (!HasAudioDriver("disk")) GTEST_SKIP() << "this SDL was built without the disk audio driver";
    scratch_ = std::make_unique<pf_test_support::ScratchFolder>("audio_system_test");
    dir_ = scratch_->Path();
    out_ = dir_ / "device.raw";
    UseDriver("disk");
    // The disk driver looks this variable up when a device opens, so it must be set before a test
    // calls Open.
    SDL_setenv("SDL_DISKAUDIOFILE", out_.string().c_str(), 1);
    engine::log::SetConsoleLevel(spdlog::level::off);
    // The recent lines outlive a test. Clearing them lets a test count only the messages it caused
    // itself.
    engine::log::ClearRecent();
    // The disk driver announces itself on every open.
    SDL_LogGetOutputFunction(&sdlLog_, &sdlLogData_);
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    engine::AudioListener::volume = 1.0f;
  }
  void TearDown() override {
    // Null if SetUp skipped before saving the logger; there is nothing to put back then.
    if (sdlLog_) SDL_LogSetOutputFunction(sdlLog_, sdlLogData_);
    engine::AudioListener::volume = 1.0f;
    engine::log::SetConsoleLevel(spdlog::level::info);
    scratch_.reset();
  }

  // Takes effect at the next Open, not on a device already open. The last argument overwrites a
  // value set earlier.
  static void UseDriver(const char* name) { SDL_setenv("SDL_AUDIODRIVER", name, 1); }

  // Lets the device write `seconds` of sound (it writes in real time), closes it and reads back
  // what it wrote.
  Recording RecordFor(AudioSystem& audio, double seconds) {
    Recording r;
    // Rate and channel count are taken now, while the device is still open; Close comes further
    // down.
    r.rate = audio.deviceRate();
    const int channels = audio.deviceChannels();
    // In bytes: 0.6 s at 44100 Hz in stereo is about 26460 frames x 2 channels x 2 bytes = 105840.
    const auto want = static_cast<uintmax_t>(seconds * r.rate * channels * sizeof(int16_t));
    std::error_code ec;
    // Polls for up to 30 s (3000 x 10 ms). On an error file_size returns the largest uintmax_t,
    // which is not below the target, so ec is tested as well to keep waiting for a file that is
    // not there yet.
    for (int i = 0; i < 3000 && (fs::file_size(out_, ec) < want || ec); ++i) SDL_Delay(10);
    // Closing ends the writing, so the size and samples read next belong to a finished file. It
    // may hold more than was asked for.
    audio.Close();
    std::ifstream in(out_, std::ios::binary);
    std::vector<int16_t> all(fs::file_size(out_) / sizeof(int16_t));
    in.read(reinterpret_cast<char*>(all.data()), static_cast<std::streamsize>(all.size() * sizeof(int16_t)));
    EXPECT_GE(all.size() * sizeof(int16_t), want) << "the device wrote too little";
    // Steps a whole frame at a time and takes its first two channels; the bound drops a lone
    // sample at the end.
    for (size_t i = 0; i + 1 < all.size(); i += static_cast<size_t>(channels)) {
      r.left.push_back(all[i]);
      r.right.push_back(all[i + 1]);
    }
    return r;
  }

  std::unique_ptr<pf_test_support::ScratchFolder> scratch_;
  fs::path dir_, out_;
  SDL_LogOutputFunction sdlLog_ = nullptr;
  void* sdlLogData_ = nullptr;
};

TEST_F(DiskAudio, PlayedClipsReachTheDeviceCentred) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  AudioSystem audio;
  ASSERT_TRUE(audio.Open());
  EXPECT_EQ(audio.deviceRate(), 44100);
  ASSERT_EQ(audio.deviceChannels(), 2);
  for (const AssetRef& clip : {kPinHit, kCoin, kClick}) EXPECT_TRUE(audio.PlayOneShot(clip, 1.0f)) << clip.path;
  EXPECT_EQ(audio.counts().started, 3);
  EXPECT_EQ(audio.loadedClipCount(), 3u);

  const Recording r = RecordFor(audio, 0.6);
  // Each clip peaks at -3 dBFS, mixed 6 dB down; started together they still do not clip.
  EXPECT_GT(r.peak(), 8000);
  // One clip alone comes to about 0.708 x 0.5 x 32767 = 11600, well over the lower bound. A peak
  // of 32767 would be full scale, where clipping shows.
  EXPECT_LT(r.peak(), 32767);
  EXPECT_EQ(r.left, r.right) << "a one-shot plays centred";
}

TEST_F(DiskAudio, AMutedListenerGivesSilenceButEveryRequestCounts) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  AudioSystem audio;
  ASSERT_TRUE(audio.Open());
  engine::AudioListener::volume = 0.0f;
  for (const AssetRef& clip : {kPinHit, kCoin, kClick}) EXPECT_FALSE(audio.PlayOneShot(clip, 1.0f)) << clip.path;
  EXPECT_FALSE(audio.PlayAt(kPinHit, {2, 0, 0}));
  // A refused one-shot still counts as requested, and is filed under silent rather than started.
  EXPECT_EQ(audio.counts().requested, 4);
  EXPECT_EQ(audio.counts().silent, 4);
  EXPECT_EQ(audio.counts().started, 0);
  EXPECT_EQ(audio.playingCount(), 0);

  const Recording r = RecordFor(audio, 0.6);
  // Shows the device really kept writing; without this, an empty recording would also pass the
  // silence check.
  EXPECT_GT(r.seconds(), 0.5);
  EXPECT_EQ(r.peak(), 0);
}

struct VolumeCase {
  float volumeScale, listener, heard;  // heard: as a fraction of full volume
};

// Each case is measured against the first one's peak, so the full-volume case must stay at the
// head of the table. For {3.0, 1.0} the scale is cut to 2, giving 2 x 1 = 2; for {0.5, 2.0} the
// listener is cut to 1, giving 0.5.
TEST_F(DiskAudio, VolumeIsTheClampedScaleTimesTheListener) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  // A scale above 1 is louder, up to kMaxVolumeScale; the listener counts up to 1.
  const VolumeCase cases[] = {{1.0f, 1.0f, 1.0f}, {0.25f, 1.0f, 0.25f}, {0.5f, 0.5f, 0.25f}, {1.0f, 0.5f, 0.5f},
                              {2.0f, 1.0f, 2.0f}, {3.0f, 1.0f, 2.0f},   {1.5f, 0.5f, 0.75f}, {0.5f, 2.0f, 0.5f}};
  int full = 0;
  for (const VolumeCase& c : cases) {
    AudioSystem audio;
    ASSERT_TRUE(audio.Open());
    engine::AudioListener::volume = c.listener;
    ASSERT_TRUE(audio.PlayOneShot(kCoin, c.volumeScale));
    const int peak = RecordFor(audio, 0.55).peak();
    if (full == 0) full = peak;
    // A silent first recording would leave this at 0 and make the division below meaningless.
    ASSERT_GT(full, 0);
    EXPECT_NEAR(double(peak) / full, c.heard, 0.02) << "scale " << c.volumeScale << ", listener " << c.listener;
  }
}

struct PanCase {
  float x;
  // Below 1 when the sound is on the right. At x = -3 the lean is 0.3 x 3 / 6 = 0.15, so the right
  // side drops to 0.85 and the ratio is 1 / 0.85, about 1.18.
  double leftOverRight;
};

TEST_F(DiskAudio, AWorldSoundLeansGentlyToItsSide) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  // Full lean (0.3) at 6 units: 0.7 on the far side at x = ±6, 0.85 at ±3; beyond 6 no further.
  const PanCase cases[] = {{0.0f, 1.0}, {6.0f, 0.7}, {-3.0f, 1.0 / 0.85}, {20.0f, 0.7}};
  for (const PanCase& c : cases) {
    AudioSystem audio;
    ASSERT_TRUE(audio.Open());
    // Height and depth are not zero, yet the expected ratio depends on x alone.
    ASSERT_TRUE(audio.PlayAt(kCoin, {c.x, 1.0f, -4.0f}));
    const Recording r = RecordFor(audio, 0.55);
    ASSERT_GT(Recording::Peak(r.right), 0);
    EXPECT_NEAR(double(Recording::Peak(r.left)) / Recording::Peak(r.right), c.leftOverRight, 0.02) << "x " << c.x;
  }
}

TEST_F(DiskAudio, OverlappingSoundsAreNeverCutOff) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  AudioSystem audio;
  ASSERT_TRUE(audio.Open());
  const int channels = audio.settings().mixChannels;
  ASSERT_EQ(channels, 32);
  std::vector<engine::SoundHandle> playing;
  // Filling every channel must take less time than one jingle lasts, as the device plays in real
  // time and a finished sound would free its channel.
  for (int i = 0; i < channels; ++i) {
    playing.push_back(audio.PlayOneShot(kWin, 0.1f));  // the jingle lasts about a second
    ASSERT_TRUE(playing.back()) << i;
  }
  EXPECT_FALSE(audio.PlayOneShot(kClick, 1.0f)) << "every channel is busy";
  EXPECT_EQ(audio.counts().dropped, 1);
  EXPECT_EQ(audio.playingCount(), channels);
  // The refused click took no channel from a sound already playing.
  for (const auto& h : playing) EXPECT_TRUE(audio.IsPlaying(h)) << h.voice;
}

TEST_F(DiskAudio, StopEndsItsOwnSoundOnly) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  AudioSystem audio;
  ASSERT_TRUE(audio.Open());
  const auto first = audio.PlayOneShot(kWin, 0.5f);
  const auto other = audio.PlayOneShot(kWin, 0.5f);
  ASSERT_TRUE(first && other);
  audio.Stop(first);
  // A stopped sound fades before its voice is free, so this waits for it, for about a second at
  // most.
  for (int i = 0; i < 500 && audio.IsPlaying(first); ++i) SDL_Delay(2);
  EXPECT_FALSE(audio.IsPlaying(first));
  EXPECT_TRUE(audio.IsPlaying(other));

  // The freed voice is taken by the next sound; the old handle no longer reaches it.
  const auto next = audio.PlayOneShot(kWin, 0.5f);
  ASSERT_TRUE(next);
  // The same voice number is what gives the checks below their point: the old handle must be told
  // apart by more than its voice.
  EXPECT_EQ(next.voice, first.voice);
  EXPECT_FALSE(audio.IsPlaying(first));
  audio.Stop(first);
  SDL_Delay(60);  // several times the stop fade, far less than the jingle
  EXPECT_TRUE(audio.IsPlaying(next));
}

TEST_F(DiskAudio, ALoopPlaysOnUntilStoppedAndMovesWhilePlaying) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  AudioSystem audio;
  ASSERT_TRUE(audio.Open());
  const engine::SoundHandle loop = audio.PlayLoop(kClick, 1.0f);  // a click lasts a few ms
  ASSERT_TRUE(loop);
  audio.SetPosition(loop, {6.0f, 0.0f, 0.0f});
  audio.SetPitch(loop, 1.2f);
  // Moving the loop and changing its pitch act on the running sound and start no new one.
  EXPECT_EQ(audio.counts().started, 1);

  const Recording r = RecordFor(audio, 0.6);
  // Start of the last 0.1 s, 4410 frames at 44100 Hz. The subtraction relies on a recording longer
  // than that, which the 0.6 s asked for gives.
  const size_t lastTenth = r.left.size() - static_cast<size_t>(r.rate / 10);
  const std::vector<int16_t> endLeft(r.left.begin() + static_cast<std::ptrdiff_t>(lastTenth), r.left.end());
  const std::vector<int16_t> endRight(r.right.begin() + static_cast<std::ptrdiff_t>(lastTenth), r.right.end());
  EXPECT_GT(Recording::Peak(endRight), 1000) << "still playing long after the clip's own length";
  EXPECT_NEAR(double(Recording::Peak(endLeft)) / Recording::Peak(endRight), 0.7, 0.03) << "placed to the right";
}

// Unlike a one-shot, which is refused while muted, a loop gets a voice and counts as started, not
// silent.
TEST_F(DiskAudio, ALoopStartsWhileTheListenerIsMutedAndStaysSilentUntilStopped) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  AudioSystem audio;
  ASSERT_TRUE(audio.Open());
  engine::AudioListener::volume = 0.0f;
  const engine::SoundHandle loop = audio.PlayLoop(kClick, 0.0f);  // even at its own volume 0
  ASSERT_TRUE(loop) << "a loop must be there to come back when sound is switched on";
  audio.SetVolume(loop, 1.0f);
  EXPECT_EQ(audio.counts().silent, 0);
  EXPECT_TRUE(audio.IsPlaying(loop));
  EXPECT_EQ(audio.playingCount(), 1);
  audio.Stop(loop);
  for (int i = 0; i < 500 && audio.IsPlaying(loop); ++i) SDL_Delay(2);
  EXPECT_FALSE(audio.IsPlaying(loop));
  // The file holds everything since Open, so this covers the time the loop was running as well as
  // the time after Stop.
  EXPECT_EQ(RecordFor(audio, 0.3).peak(), 0);
}

// A broken or missing sound file is a broken game, as a broken level is: refused naming the file
// and the field, whether it is preloaded or played, with a device or without one.
TEST_F(DiskAudio, ABrokenOrMissingClipIsRefusedNamingTheFile) {
  const fs::path content = dir_ / "content";
  fs::create_directories(content / "sounds");
  std::ofstream(content / "sounds" / "bad.json") << R"({"kind": "zap"})";
  fs::copy_file(fs::path(PF_TEST_CONTENT_DIR) / "sounds" / "click.json", content / "sounds" / "good.json");
  engine::Resources resources(content);
  const auto refused = [](const std::function<void()>& use, const std::string& fragment) {
    try {
      use();
      ADD_FAILURE() << "taken: " << fragment;
    } catch (const engine::DataError& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr(fragment));
    }
  };
  {
    AudioSystem closed;
    refused([&] { closed.Preload({"sounds/bad.json"}); }, "content/sounds/bad.json: field 'kind'");
    EXPECT_FALSE(closed.Preload({"sounds/good.json"})) << "no device: nothing to play it on";
  }
  AudioSystem audio;
  ASSERT_TRUE(audio.Open());
  refused([&] { audio.PlayOneShot({"sounds/bad.json"}, 1.0f); }, "content/sounds/bad.json: field 'kind'");
  refused([&] { audio.PlayOneShot({"sounds/none.json"}, 1.0f); }, "content/sounds/none.json: no such file");
  refused([&] { audio.Preload({"sounds/none.json"}); }, "content/sounds/none.json");
  EXPECT_TRUE(audio.PlayOneShot({"sounds/good.json"}, 1.0f));
  EXPECT_EQ(audio.counts().started, 1);
}

TEST_F(DiskAudio, WithoutADeviceTheGameRunsSilentAndCanTryAgain) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  AudioSystem audio;
  UseDriver("no-such-driver");
  EXPECT_FALSE(audio.Open());
  EXPECT_FALSE(audio.isOpen());
  EXPECT_TRUE(engine::log::RecentContains("audio:"));
  EXPECT_FALSE(audio.PlayOneShot(kCoin, 1.0f));
  EXPECT_FALSE(audio.Preload(kCoin));
  // Only PlayOneShot counts as a request; the failed Preload does not.
  EXPECT_EQ(audio.counts().requested, 1);
  EXPECT_EQ(audio.counts().unplayable, 1);
  audio.Close();  // closing what never opened is harmless

  UseDriver("disk");
  // The same object opens after a failed attempt; no new AudioSystem is needed.
  ASSERT_TRUE(audio.Open());
  EXPECT_TRUE(audio.PlayOneShot(kCoin, 1.0f));
}

// Until the main thread takes the opening over, the device counts as opening, however fast the
// opening thread was: so these cases do not race it.
TEST_F(DiskAudio, WhileOpeningOneShotsAreSkippedAndLoopsStartOnceOpen) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  AudioSystem audio;
  audio.OpenInBackground();
  ASSERT_TRUE(audio.isOpening());
  EXPECT_FALSE(audio.isOpen());
  EXPECT_FALSE(audio.PlayOneShot(kCoin, 1.0f));
  const engine::SoundHandle loop = audio.PlayLoop(kClick, 0.0f);
  const engine::SoundHandle dropped = audio.PlayLoop(kClick, 1.0f);
  ASSERT_TRUE(loop && dropped) << "a loop has a handle before the device opens";
  EXPECT_TRUE(audio.IsPlaying(loop));
  // Steered while pending: it starts as last set.
  audio.SetVolume(loop, 1.0f);
  audio.SetPosition(loop, {6.0f, 0.0f, 0.0f});
  audio.SetPitch(loop, 1.2f);
  audio.Stop(dropped);
  EXPECT_FALSE(audio.IsPlaying(dropped));
  EXPECT_EQ(audio.counts().requested, 3);
  EXPECT_EQ(audio.counts().unplayable, 1);
  EXPECT_EQ(audio.counts().started, 0);

  ASSERT_TRUE(audio.WaitUntilOpen());
  EXPECT_FALSE(audio.isOpening());
  EXPECT_EQ(audio.counts().started, 1);
  EXPECT_EQ(audio.playingCount(), 1);
  EXPECT_TRUE(audio.IsPlaying(loop));
  EXPECT_FALSE(audio.IsPlaying(dropped));
  audio.SetPosition(loop, {6.0f, 0.0f, 0.0f});  // the pending handle reaches the voice it got

  const Recording r = RecordFor(audio, 0.6);
  const size_t lastTenth = r.left.size() - static_cast<size_t>(r.rate / 10);
  const std::vector<int16_t> endLeft(r.left.begin() + static_cast<std::ptrdiff_t>(lastTenth), r.left.end());
  const std::vector<int16_t> endRight(r.right.begin() + static_cast<std::ptrdiff_t>(lastTenth), r.right.end());
  EXPECT_GT(Recording::Peak(endRight), 1000) << "the loop plays on, at the volume set while it waited";
  EXPECT_NEAR(double(Recording::Peak(endLeft)) / Recording::Peak(endRight), 0.7, 0.03) << "placed to the right";
}

TEST_F(DiskAudio, APreloadWaitsForTheOpeningDevice) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  AudioSystem audio;
  audio.OpenInBackground();
  EXPECT_TRUE(audio.Preload(kCoin)) << "a clip is made at the device's rate, so it waits for the device";
  EXPECT_TRUE(audio.isOpen());
  EXPECT_FALSE(audio.isOpening());
  audio.OpenInBackground();  // already open: nothing to do
  EXPECT_FALSE(audio.isOpening());
  EXPECT_TRUE(audio.PlayOneShot(kCoin, 1.0f));
  EXPECT_EQ(audio.loadedClipCount(), 1u);
}

TEST_F(DiskAudio, ClosingWaitsForTheOpeningAndTheDeviceOpensAgain) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  for (int i = 0; i < 3; ++i) {
    AudioSystem audio;
    audio.OpenInBackground();
    audio.PlayLoop(kClick, 1.0f);
  }  // gone while the device may still be opening: nothing is left open behind it
  AudioSystem audio;
  audio.OpenInBackground();
  audio.Close();
  EXPECT_FALSE(audio.isOpen());
  EXPECT_FALSE(audio.isOpening());
  EXPECT_EQ(audio.loadedClipCount(), 0u);
  ASSERT_TRUE(audio.Open());
  EXPECT_TRUE(audio.PlayOneShot(kCoin, 1.0f));
}

TEST_F(DiskAudio, ABackgroundOpeningWithoutADeviceSaysSoOnceAndDropsItsLoops) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  UseDriver("no-such-driver");
  AudioSystem audio;
  audio.OpenInBackground();
  const engine::SoundHandle loop = audio.PlayLoop(kClick, 1.0f);
  EXPECT_FALSE(audio.WaitUntilOpen());
  EXPECT_FALSE(audio.IsPlaying(loop));
  audio.SetVolume(loop, 1.0f);  // harmless
  audio.Stop(loop);
  EXPECT_EQ(audio.counts().requested, 1);
  EXPECT_EQ(audio.counts().unplayable, 1);
  int lines = 0;
  for (const std::string& line : engine::log::RecentLines()) lines += line.find("audio:") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(DiskAudio, ClipsAreMadeOnceAndKeptWhileOpen) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  AudioSystem audio;
  ASSERT_TRUE(audio.Open());
  // Asking for the length does not load the clip: it is 0 until Preload has made it.
  EXPECT_EQ(audio.ClipSeconds(kWin), 0.0);
  ASSERT_TRUE(audio.Preload(kWin));
  EXPECT_NEAR(audio.ClipSeconds(kWin), 1.05, 0.3);
  for (int i = 0; i < 4; ++i) audio.PlayOneShot(kWin, 0.2f);
  EXPECT_EQ(audio.loadedClipCount(), 1u);
  audio.Close();
  EXPECT_EQ(audio.loadedClipCount(), 0u);
}

TEST_F(DiskAudio, OnlyOneAudioSystemAtATime) {
  EXPECT_FALSE(AudioSystem::Exists());
  {
    AudioSystem audio;
    EXPECT_TRUE(AudioSystem::Exists());
    EXPECT_EQ(&AudioSystem::Get(), &audio);
    // The constructor itself throws, and the first system stays the current one.
    EXPECT_THROW(AudioSystem second, std::logic_error);
  }
  EXPECT_FALSE(AudioSystem::Exists());
  EXPECT_THROW(AudioSystem::Get(), std::logic_error);
}

TEST_F(DiskAudio, AnAudioSourcePlaysThroughTheSystemOneAtATime) {
  engine::Resources content(PF_TEST_CONTENT_DIR);
  engine::Engine engine;
  engine.SetScene(std::make_unique<engine::Scene>("audio"));
  engine::GameObject* pin = engine.scene()->CreateObject("Pin");
  pin->transform().SetPosition({-6.0f, 0.0f, 2.0f});
  auto* source = pin->AddComponent<engine::AudioSource>();
  source->clip = kPinHit;
  source->volume = 0.8f;

  AudioSystem audio;
  ASSERT_TRUE(audio.Open());
  // The source was made before the audio system existed, so it has to find the system when it
  // plays, not when it is created.
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  source->Play();  // still playing: nothing restarts
  // The second Play makes no request at all, rather than one that is refused.
  EXPECT_EQ(audio.counts().requested, 1);
  EXPECT_EQ(audio.counts().started, 1);

  const Recording r = RecordFor(audio, 0.45);
  EXPECT_GT(Recording::Peak(r.left), Recording::Peak(r.right)) << "the pin stands to the left";
}

}  // namespace
