#include "app/session.h"

#include "app/state_dump.h"
#include "game/core/GameStatics.h"
#include "game/core/GameManager.h"
#include "game/core/Register.h"
#include "game/services/BuildSettings.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/data_error.h"
#include "engine/data/resources.h"
#include "engine/data/scene_loader.h"
#include "engine/device/dialog.h"
#include "engine/device/haptics.h"
#include "engine/device/notifications.h"
#include "engine/device/share.h"
#include "engine/device/shared_clock.h"
#include "engine/device/url.h"
#include "engine/input/input.h"
#include "engine/input/script.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/sdk/ads_mode.h"
#include "engine/sdk/fresh_sdks.h"
#include "engine/sdk/sdk_system.h"
#include "engine/sdk/sdk_types.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/game_services.h"
#include "engine/store/player_prefs.h"
#include "engine/store/profile_lock.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/sprite_sheet.h"
#include "engine/ui/ui_system.h"
#include "game/ui/Panels.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>
#include <vector>
#include <sstream>

namespace pinflick {
namespace {

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

constexpr double kFrame = 1.0 / 60.0;
// A window's frames that come slower than this, most of the time, lower the rendering tier.
constexpr double kSlowFrame = 1.2 / 60.0;
// The window's colour before the loading screen is drawn: the middle of the loading screen's
// backdrop (content/scenes/startup.json, #3D8BFF to #2A66C7), so that the start shows no black.
constexpr glm::vec3 kLoadingBackground{0x34 / 255.0f, 0x79 / 255.0f, 0xE3 / 255.0f};

// A seed that differs from one start to the next: the device's entropy mixed with the clock.
uint64_t ClockSeed() {
  std::random_device device;
  const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const uint64_t mixed = ((static_cast<uint64_t>(device()) << 32) ^ device()) ^ (now * 0x9E3779B97F4A7C15ull);
  return mixed == 1 ? 2 : mixed;
}

// A headless run whose game scene never comes up stops after this many frames (the loading bar
// needs well under 400).
constexpr int kMaxLoadingFrames = 3000;

std::optional<engine::SntpServer> TimeServer(const GameOptions& options, const BuildSettings& settings) {
  std::string server = options.timeServer;
  // Headless and offscreen runs are tests, pictures and scripted checks: they reach a time server
  // only when told which.
  if (server.empty() && (options.headless || !options.screenshot.empty())) return std::nullopt;
  if (server.empty()) server = settings.timeServer;
  return engine::ParseSntpServer(server);
}

bool InGameScene(engine::Engine& engine) { return engine.scene() && engine.scene()->name() == "game"; }

// How many levels the game scene's catalogue lists (its TemplateManager's level list), or nothing
// when the scene cannot be read: then the scene's own load reports what is wrong.
std::optional<int> CatalogueLevelCount(const std::filesystem::path& contentDir) {
  nlohmann::json scene;
  try {
    scene = engine::Resources::ReadJson(contentDir / "scenes" / "game.json", "scenes/game.json");
  } catch (const engine::DataError&) {
    return std::nullopt;
  }
  std::optional<int> count;
  const std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& node) {
    if (count || !(node.is_object() || node.is_array())) return;
    if (node.is_object() && node.value("type", nlohmann::json()) == "TemplateManager") {
      const auto list = node.find("levelTemplates");
      if (list != node.end() && list->is_array()) count = static_cast<int>(list->size());
      return;
    }
    for (const auto& child : node) find(child);
  };
  find(scene);
  return count;
}

// Content files checked in this process, as they were then (path, size, time): a solver plays
// many games in one process, and checks each file once.
std::set<std::string>& CheckedFiles() {
  static std::set<std::string> checked;
  return checked;
}

std::string CheckKey(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // The tick count's type is the library's own (128 bits in some): as a long long, it prints anywhere.
  const auto time = static_cast<long long>(std::filesystem::last_write_time(file, ec).time_since_epoch().count());
  return file.string() + "|" + std::to_string(ec ? 0 : size) + "|" + std::to_string(time);
}

bool CheckedBefore(const std::filesystem::path& file) { return CheckedFiles().contains(CheckKey(file)); }
void MarkChecked(const std::filesystem::path& file) { CheckedFiles().insert(CheckKey(file)); }

// The rate a sound is synthesised at to check it when nothing plays it.
constexpr int kCheckedSoundRate = 22050;

// Checks every file of a content folder's `folder` ending in .json with `check` (file, name shown),
// which throws DataError for one that cannot be used; each once a process.
void CheckFolder(const engine::Resources& resources, const std::string& folder,
                 const std::function<void(const std::filesystem::path&, const std::string&)>& check) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(resources.contentRoot() / folder, ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    if (CheckedBefore(file)) continue;
    check(file, resources.ShownName(file));
    MarkChecked(file);
  }
}

void CheckMaterials(const engine::Resources& resources) {
  CheckFolder(resources, "materials", [](const std::filesystem::path& file, const std::string& shown) {
    engine::ReadMaterial(engine::Resources::ReadJson(file, shown), shown);
  });
}

// The rest of what a drawn game reads, checked without drawing: the meshes it makes while loading
// (the shop's balls are made when shown), the sounds, the fonts and the sprite looks.
void CheckDrawnContent(const engine::Resources& resources, engine::UiSystem& ui) {
  CheckFolder(resources, "meshes", [](const std::filesystem::path& file, const std::string& shown) {
    if (!file.filename().string().starts_with("ball_"))
      engine::BuildMesh(engine::Resources::ReadJson(file, shown), shown);
  });
  CheckFolder(resources, "sounds", [](const std::filesystem::path& file, const std::string& shown) {
    engine::Synthesize(engine::Resources::ReadJson(file, shown), kCheckedSoundRate, shown);
  });
  const std::filesystem::path looks = resources.contentRoot() / engine::SpriteSheet::kFile;
  if (CheckedBefore(looks)) return;
  ui.fonts().Metrics(engine::FontFace::Text);
  ui.fonts().Metrics(engine::FontFace::Icons);
  ui.sprites().Preload();
  MarkChecked(looks);
}

// Empty when the options make a run, else why not.
// The script's commands (a line it cannot read is named in their `error`), or nothing, with
// `problem` saying why the file cannot be read at all.
std::optional<engine::ScriptParse> ReadScript(const std::filesystem::path& file, std::string& problem) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    problem = "is a folder, not a script file";
    return std::nullopt;
  }
  std::ifstream in(file);
  std::stringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    problem = "cannot read it";
    return std::nullopt;
  }
  return engine::ParseScript(text.str(), file.string());
}

// Flushed before the answer: a full disk refuses the bytes only when they leave the buffer.
bool WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::trunc);
  out << text << std::flush;
  return static_cast<bool>(out);
}

// The state dump at exit. A regular file is replaced; anything else (a pipe, a terminal, the
// standard output itself under another name such as /dev/stdout) is written to as it is, never
// truncated, so that a redirected output keeps what the run wrote before.
bool WriteDump(const std::filesystem::path& file, const std::string& text) {
  struct stat target {};
  if (::stat(file.c_str(), &target) != 0) return WriteText(file, text);
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (::fstat(fd, &stream) == 0 && stream.st_dev == target.st_dev && stream.st_ino == target.st_ino) {
      std::ostream& out = fd == STDOUT_FILENO ? std::cout : std::cerr;
      out << text << std::flush;
      return static_cast<bool>(out);
    }
  }
  if (S_ISREG(target.st_mode)) return WriteText(file, text);
  std::ofstream out(file, std::ios::app);
  out << text << std::flush;
  return static_cast<bool>(out);
}

// A stored current level outside the catalogue (left by an older game or a support command) is
// brought back to the level the game actually plays, with one warning; later runs then say nothing.
void KeepStoredLevelInCatalogue(std::optional<int> levelCount) {
  if (!levelCount || *levelCount < 1) return;
  const int stored = GameManager::CurrentLevel();
  const int played = std::clamp(stored, 1, *levelCount);
  if (played == stored) return;
  std::cerr << "pinflick: the stored CurrentLevel " << stored << " is not among the game's levels 1 to " << *levelCount
            << "; level " << played << " is played and stored instead\n";
  GameManager::SetCurrentLevel(played);
}

// The state of the run, rewritten whenever it changes: a watcher (a test, a tool) polls the file.
// Written beside and renamed over, so a reader never sees half of it.
// At most an hour of frames is timed.
constexpr size_t kTimedFrames = 60 * 60 * 60;

// How the game scene's moving frames came: the frame rate a player saw.
void LogFrameTimes(std::vector<float> gaps) {
  if (gaps.size() < 10) return;
  std::sort(gaps.begin(), gaps.end());
  const float median = gaps[gaps.size() / 2], slow = gaps[gaps.size() * 95 / 100];
  engine::log::Info(
      "frames drawn in a row: {}, the median {:.1f} ms ({:.0f} a second), the slowest twentieth over {:.1f} ms",
      gaps.size(), median * 1000.0f, 1.0f / median, slow * 1000.0f);
}

// The frame profile's live figures over the game while F3 has them shown. They change at most
// four times a second, and only after something else was drawn: an idle screen stays idle.
class ProfileOverlay {
 public:
  static constexpr double kRefresh = 0.25;  // seconds between two changes at least
  static constexpr size_t kRecent = 60;     // the figures are of the last second or so of frames

  void Toggle(engine::UiSystem& ui) {
    shown_ = !shown_;
    fresh_ = shown_;
    if (!shown_) ui.SetOverlay({});
  }
  void Update(engine::UiSystem& ui, const engine::FrameProfile& profile, uint64_t framesDrawn, double now) {
    if (!shown_ || now - changed_ < kRefresh || (!fresh_ && framesDrawn <= drawnByChange_)) return;
    ui.SetOverlay(profile.Overlay(kRecent));
    changed_ = now;
    fresh_ = false;
    drawnByChange_ = framesDrawn + 1;  // the frame that shows the change
  }

 private:
  bool shown_ = false;
  bool fresh_ = false;
  double changed_ = -1e9;
  uint64_t drawnByChange_ = 0;
};

class LiveState {
 public:
  explicit LiveState(std::filesystem::path file) : file_(std::move(file)) {}
  void Update(engine::Engine& engine) {
    if (file_.empty()) return;
    std::string text = DumpState(engine).dump(2) + "\n";
    if (text == last_) return;
    auto temp = file_;
    temp += ".part";
    std::error_code ec;
    if (WriteText(temp, text)) std::filesystem::rename(temp, file_, ec);
    last_ = std::move(text);
  }

 private:
  std::filesystem::path file_;
  std::string last_;
};

// Headless runs are tests and scripted checks: nothing leaves the process.
struct QuietDevices {
  explicit QuietDevices(bool on) : on_(on) {
    if (!on_) return;
    engine::SetUrlOpener([](const std::string& address) {
      engine::log::Info("headless: not opening {}", address);
      return true;
    });
    engine::SetRumbler([](float, int) { return false; });
    engine::SetShareHeadless(true);
    engine::SetDialogHeadless(true);
  }
  ~QuietDevices() {
    if (!on_) return;
    engine::SetUrlOpener({});
    engine::SetRumbler({});
    engine::SetShareHeadless(false);
    engine::SetDialogHeadless(false);
  }
  QuietDevices(const QuietDevices&) = delete;
  QuietDevices& operator=(const QuietDevices&) = delete;

 private:
  bool on_;
};

// The simulated ads: a person in a real window closes the videos himself unless --ads picks a
// behaviour; unattended runs (headless, screenshots) follow the mode, watch by default.
void SetUpAds(const GameOptions& options, bool unattended) {
  engine::sdk::AdsSettings ads;
  if (!options.ads.empty()) {
    std::string error;
    const auto mode = engine::sdk::ParseAdsMode(options.ads, &error);
    if (!mode) throw SessionError(2, "--ads: " + error);
    ads.mode = *mode;
  }
  ads.interactive = !unattended && options.ads.empty();
  engine::sdk::SetAds(ads);
}

// Empty when the options make a run, else why not.
std::string CheckOptions(const GameOptions& options, std::optional<int> levelCount) {
  if (options.level && levelCount && (*options.level < 1 || *options.level > *levelCount)) {
    return "--level " + std::to_string(*options.level) + ": the game has levels 1 to " + std::to_string(*levelCount);
  }
  if (!options.timeServer.empty() && !engine::IsSntpServerSetting(options.timeServer)) {
    return "--time-server '" + options.timeServer + "': expected HOST[:PORT] or off";
  }
  if (options.headless && !options.frames && options.script.empty() && !options.quitAfter && !options.driven) {
    return "--headless needs --frames, --script or --quit-after to know when to stop";
  }
  if (options.headless && !options.screenshot.empty()) return "--screenshot renders, so it cannot go with --headless";
  if (!options.screenshot.empty() && !options.frames && options.script.empty()) {
    return "--screenshot needs --frames or --script to know which frame to keep";
  }
  return {};
}

// The script's commands, or nothing without one; a file that cannot be read or a line that
// cannot be played is refused.
std::optional<engine::ScriptParse> LoadScript(const std::filesystem::path& file) {
  if (file.empty()) return std::nullopt;
  std::string problem;
  std::optional<engine::ScriptParse> script = ReadScript(file, problem);
  if (!script) throw SessionError(2, "--script " + file.string() + ": " + problem);
  if (!script->error.empty()) throw SessionError(2, script->error);
  return script;
}

// The style every level is played in, or nothing for the game's own pick.
std::optional<GameStyle> ForcedStyle(const std::string& name) {
  if (name.empty()) return std::nullopt;
  static constexpr std::array<std::string_view, kGameStyleCount> kStyles = {"green", "yellow", "blue", "purple",
                                                                            "white"};
  const auto it = std::find(kStyles.begin(), kStyles.end(), name);
  if (it == kStyles.end()) throw SessionError(2, "--style " + name + ": expected green, yellow, blue, purple or white");
  return static_cast<GameStyle>(it - kStyles.begin());
}

// Only errors reach the console while it lives, when asked.
class QuietLog {
 public:
  explicit QuietLog(bool on) : on_(on) {
    if (on_) engine::log::SetConsoleLevel(spdlog::level::err);
  }
  ~QuietLog() {
    if (on_) engine::log::SetConsoleLevel(spdlog::level::info);
  }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;

 private:
  bool on_;
};

// The player's store, locked to this run and installed in PlayerPrefs while it lives. The lock
// is held until the run's last save is done: it is made before the store, so it goes after it.
class RunStore {
 public:
  explicit RunStore(const std::filesystem::path& dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) throw SessionError(1, "cannot make the data folder " + PathText(dataDir) + ": " + ec.message());
    std::string warning;
    try {
      lock_.emplace(dataDir);
      store_ = engine::PrefsStore::OpenOrRecover(dataDir / "prefs.db", &warning);
    } catch (const std::exception& e) {
      throw SessionError(1, e.what());
    }
    if (!warning.empty()) std::cerr << "pinflick: " << warning << "\n";
    engine::PlayerPrefs::Install(store_.get());
  }
  ~RunStore() { engine::PlayerPrefs::Install(nullptr); }
  RunStore(const RunStore&) = delete;
  RunStore& operator=(const RunStore&) = delete;
  engine::PrefsStore& store() { return *store_; }

 private:
  // As a stream writes a path: quoted.
  static std::string PathText(const std::filesystem::path& path) {
    std::ostringstream text;
    text << path;
    return text.str();
  }
  std::optional<engine::ProfileLock> lock_;
  std::unique_ptr<engine::PrefsStore> store_;
};

// The engine with its systems in the order a frame runs them.
struct Systems {
  Systems(const std::filesystem::path& contentDir, bool virtualClock)
      : resources(contentDir), scenes(engine, resources) {
    scenes.SetDeterministic(virtualClock);
    engine.AddSystem(&scenes);
    engine.AddSystem(&input);
    // Right after Input: the interface sees the frame's pointer first and claims the presses it takes.
    engine.AddSystem(&ui);
    // After the interface: the SDKs' events and videos run on the frame's real time, on the main thread.
    engine.AddSystem(&sdk);
    // The game services and the notifications live for the run.
    engine.AddSystem(&gameServices);
    notifications.Open();
    engine.AddSystem(&notifications);
    engine.AddSystem(&physics);
  }
  ~Systems() {
    engine.RemoveSystem(&notifications);
    engine.RemoveSystem(&gameServices);
  }
  Systems(const Systems&) = delete;
  Systems& operator=(const Systems&) = delete;

  engine::Engine engine;
  engine::Resources resources;
  engine::SceneManager scenes;
  engine::Input input;
  engine::UiSystem ui;
  engine::PhysicsWorld physics;
  engine::sdk::SdkSystem sdk;
  engine::GameServices gameServices;
  engine::LocalNotifications notifications;
};

// The independent clock, installed in SharedClock while it lives.
class RunClock {
 public:
  explicit RunClock(std::optional<engine::SntpServer> server) : clock_(std::move(server)) {
    engine::SharedClock::Install(&clock_);
    // The first sync starts now, on the clock's own thread, so that the first time the game asks
    // for the date it may already have the server's answer.
    clock_.RequestSync();
  }
  ~RunClock() { engine::SharedClock::Install(nullptr); }
  RunClock(const RunClock&) = delete;
  RunClock& operator=(const RunClock&) = delete;

 private:
  engine::IndependentClock clock_;
};

}  // namespace

// Everything of a run, in the order it is made; it goes in the reverse order.
struct Session::Impl {
  explicit Impl(const GameOptions& o);
  ~Impl();

  void OpenWindow();
  void StartRenderer();
  void LoadStartup();
  // The frame's part before the engine's: false when the run ends here.
  bool BeforeFrame(bool inGame);
  bool HandleWindowEvents();
  double FrameSeconds();
  void AfterFrame(bool inGame, double dt);
  bool Frame();

  const GameOptions options;
  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  // Offscreen runs (screenshots) are tests and checks: they run on the virtual clock too.
  const bool offscreen = !options.screenshot.empty();
  const bool virtualClock = options.headless || offscreen;
  const std::optional<int> levelCount;
  QuietLog quietLog;
  std::optional<engine::ScriptParse> script;
  engine::Window window;
  std::unique_ptr<engine::AudioSystem> audio;
  std::optional<RunStore> store;
  QuietDevices quietDevices;
  GameStatics statics;
  // After the statics, so that it goes first: the analytics check it waits for on its way out
  // may still set the game's flags, which the statics then put back.
  engine::sdk::FreshSdks sdks;
  std::optional<Systems> systems;
  std::optional<RunClock> clock;
  std::unique_ptr<engine::Renderer> renderer;
  std::optional<engine::ScriptPlayer> player;
  LiveState live{options.liveState};

  // Without --quality, a window's tier steps down when the play field's frames cannot keep up.
  std::optional<engine::QualityGovernor> governor;
  // --profile: the game scene's frames are timed from its first; the table is printed at exit.
  std::optional<engine::FrameProfile> profile;
  ProfileOverlay overlay;
  bool drewLast = false;
  // Every gap between two frames drawn in a row in the game scene, for the summary at exit.
  std::vector<float> movingFrames;
  bool timeFrames = false;

  int gameFrames = 0;
  int loadingFrames = 0;
  int status = 0;
  bool paused = false;
  bool over = false;
  bool finished = false;
  double last = engine::Window::Now();
};

Session::Impl::Impl(const GameOptions& o)
    : options(o), levelCount(CatalogueLevelCount(o.contentDir)), quietLog(o.quiet), quietDevices(o.headless) {
  if (const std::string problem = CheckOptions(options, levelCount); !problem.empty()) throw SessionError(2, problem);
  const std::optional<GameStyle> style = ForcedStyle(options.style);
  script = LoadScript(options.script);
  // The window comes first: nothing before it needs it, and the player sees the game start at once
  // while the store, the content and the renderer get ready.
  if (!options.headless) OpenWindow();
  store.emplace(options.dataDir);
  systems.emplace(options.contentDir, virtualClock);
  engine::Engine& engine = systems->engine;
  // Analytics land in the data folder.
  engine::analytics::SetDataFolder(options.dataDir);
  RegisterGameTypes();
  engine::sdk::RegisterSdkTypes();
  SetUpAds(options, virtualClock);
  // A windowed game starts from a new seed each time, so that every start has its own "random"
  // looks; headless and offscreen runs keep seed 1, so that a script plays the same run each time.
  const uint64_t seed = options.seed ? *options.seed : virtualClock ? 1 : ClockSeed();
  engine.random().Seed(seed);
  if (!options.seed && !virtualClock) engine::log::Info("random seed {} (--seed {} plays it again)", seed, seed);

  // The build's settings are checked before anything starts: a wrong one names its field.
  try {
    const BuildSettings settings = BuildSettings::Load(systems->resources);
    clock.emplace(TimeServer(options, settings));
  } catch (const engine::DataError& e) {
    throw SessionError(1, e.what());
  }

  if (options.level) {
    GameManager::SetCurrentLevel(*options.level);
  } else {
    KeepStoredLevelInCatalogue(levelCount);
  }
  GameManager::forcedStyle = style;
  StartRenderer();
  LoadStartup();

  if (script || options.driven) {
    player.emplace(script ? std::move(script->commands) : std::vector<engine::ScriptCommand>{}, systems->input, kFrame);
    player->SetTapLocator(
        [&ui = systems->ui](const std::string& handler, int index) { return ui.LocateHandler(handler, index); });
  }
  if (renderer && !options.quality && !virtualClock) {
    engine::log::Info("rendering at {} quality on {}", engine::QualityName(renderer->quality()),
                      engine::Renderer::GlRenderer());
    governor.emplace(renderer->quality(), kSlowFrame);
  }
  if (options.profile) profile.emplace();
  timeFrames = renderer && window.isOpen() && !virtualClock;
  last = engine::Window::Now();
}

Session::Impl::~Impl() {
  if (!systems) return;
  // The scene goes while every system it may call on its way out still exists.
  systems->engine.SetScene(nullptr);
  if (renderer) systems->engine.RemoveSystem(renderer.get());
}

void Session::Impl::OpenWindow() {
  std::string error;
  engine::WindowOptions wo;
  wo.offscreen = offscreen;
  wo.width = options.windowWidth;
  wo.height = options.windowHeight;
  wo.background = kLoadingBackground;
  if (!window.Open(wo, &error)) throw SessionError(1, error);
  // A game without a sound device still plays, silently (the audio system says so, once). The
  // device is found on a thread of its own while the renderer starts and the first frames draw;
  // it starts after the window, since SDL's start-up of the video (with its events and timers)
  // and of the audio must not run at once. (The only part of SDL started later is the haptics,
  // at a rumble, long after a normal device has opened.)
  audio = std::make_unique<engine::AudioSystem>();
  audio->OpenInBackground();
}

void Session::Impl::StartRenderer() {
  engine::Input& input = systems->input;
  if (!options.headless) {
    std::string error;
    renderer = std::make_unique<engine::Renderer>();
    if (!renderer->Init(window.drawableWidth(), window.drawableHeight(), options.quality, &error)) {
      renderer.reset();
      throw SessionError(1, error);
    }
    systems->engine.AddSystem(renderer.get());
    input.SetScreenSize(window.drawableWidth(), window.drawableHeight());
    // What the game scene draws and plays is made while the loading bar runs.
    // The balls of the shop are the exception: 24 of them would hold 9 MB for a screen the player
    // may not open; each is made the first time it is drawn (2 to 3 ms a ball).
    systems->scenes.AddPreparer("meshes/", [r = renderer.get()](const std::string& path) {
      if (!path.starts_with("meshes/ball_")) r->PrepareMesh(path);
    });
    // By then the device has long been opening; the first clip waits for it if it must.
    systems->scenes.AddPreparer("sounds/",
                                [a = audio.get()](const std::string& path) { a->Preload(engine::AssetRef{path}); });
  } else {
    input.SetScreenSize(options.windowWidth, options.windowHeight);
  }
  systems->ui.SetScreenSize(input.screenWidth(), input.screenHeight());
}

void Session::Impl::LoadStartup() {
  // A headless run draws and plays nothing, but the files a drawn game reads are checked all the
  // same, so that a broken one is refused however the game runs; a drawn run checks every
  // material, of which it draws only its style's. Before the start-up scene, so that the loading
  // takes the frames it always takes (a script replays the same run).
  try {
    CheckMaterials(systems->resources);
    if (options.headless) CheckDrawnContent(systems->resources, systems->ui);
  } catch (const engine::DataError& e) {
    throw SessionError(1, e.what());
  }
  try {
    engine::LoadScene(systems->engine, systems->resources, "startup");
  } catch (const std::exception& e) {
    throw SessionError(1, e.what());
  }
}

// The window's events: false when the player closed it.
bool Session::Impl::HandleWindowEvents() {
  const engine::WindowEvents ev = window.PumpEvents(systems->input);
  if (ev.quit) return false;
  if (ev.resized) {
    if (renderer) renderer->Resize(window.drawableWidth(), window.drawableHeight());
    systems->ui.SetScreenSize(window.drawableWidth(), window.drawableHeight());
  }
  if (ev.wentToBackground) {
    // Nothing the player did may be lost while the game is away, and no game time passes.
    engine::PlayerPrefs::Save();
    paused = true;
  }
  if (renderer && (ev.exposed || ev.cameToForeground)) renderer->Invalidate();
  if (ev.profileKey && profile) overlay.Toggle(systems->ui);
  if (ev.cameToForeground) {
    paused = false;
    last = engine::Window::Now();
  }
  return true;
}

bool Session::Impl::BeforeFrame(bool inGame) {
  if (options.quitAfter &&
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >= *options.quitAfter) {
    return false;
  }
  if (inGame) {
    if (options.frames && gameFrames >= *options.frames) return false;
    if (player && !options.frames && !options.driven && player->finished()) return false;
    // The script starts once the game scene has had its first frame, whose Start hooks put
    // up the menu that a first `tap` presses.
    if (player && gameFrames > 0 && !player->finished()) player->Step();
    if (player && !player->error().empty()) {
      std::cerr << "pinflick: " << player->error() << "\n";
      status = 1;
      return false;
    }
  } else if ((virtualClock && ++loadingFrames > kMaxLoadingFrames) || !systems->scenes.lastError().empty()) {
    const std::string& error = systems->scenes.lastError();
    std::cerr << "pinflick: the game scene did not load" << (error.empty() ? "" : ": " + error) << "\n";
    status = 1;
    return false;
  }
  return true;
}

// The frame's time: 1/60 s on the virtual clock, else the real time since the last frame.
double Session::Impl::FrameSeconds() {
  if (virtualClock) return kFrame;
  const double now = engine::Window::Now();
  const double dt = now - last;
  last = now;
  return dt;
}

void Session::Impl::AfterFrame(bool inGame, double dt) {
  engine::Engine& engine = systems->engine;
  const bool drew = !renderer || renderer->drewLastFrame();
  if (window.isOpen() && drew) {
    const engine::ProfileScope timed(engine.profile(), engine::ProfileRow::CpuPresent);
    window.Present();
  }
  if (engine.profile()) engine.profile()->EndFrame();
  // The time between two drawn frames in a row is what the player sees; idle gaps do not count.
  if (timeFrames && inGame && drew && drewLast && movingFrames.size() < kTimedFrames)
    movingFrames.push_back(static_cast<float>(dt));
  if (governor && inGame && drew && drewLast) {
    if (const auto lower = governor->NoteFrame(dt)) {
      engine::log::Info("frames run long: rendering at {} quality", engine::QualityName(*lower));
      renderer->SetQuality(*lower);
    }
  }
  drewLast = drew && renderer;
  if (!inGame) return;
  ++gameFrames;
  if (gameFrames == 1) {
    // Loading parsed, built and compiled a great deal that is gone now: the allocator gives the
    // freed pages back, so that the game holds only what it uses.
    ReturnFreedMemory();
    // That first frame also made its first glyphs and shader programs, a tenth of a second on a
    // slow device while the loading screen still showed: none of it is game time, so the menu's
    // intro starts from its beginning instead of jumping ahead.
    if (!virtualClock) last = engine::Window::Now();
    if (options.autostart) {
      GameManager* gm = GameManager::Instance.get();
      if (gm && gm->menuPanel) gm->menuPanel->ButtonStartGame();
    }
  }
}

bool Session::Impl::Frame() {
  engine::Engine& engine = systems->engine;
  if (window.isOpen()) {
    if (!HandleWindowEvents()) return false;
    if (paused && !virtualClock) return true;
  }
  const bool inGame = InGameScene(engine);
  if (!BeforeFrame(inGame)) return false;
  const double dt = FrameSeconds();
  if (inGame && options.hideInterface) {
    for (engine::UiCanvas* canvas : engine.scene()->FindObjectsOfType<engine::UiCanvas>()) canvas->alpha = 0.0f;
  }
  if (audio) audio->Poll();
  if (profile && inGame) {
    engine.SetProfile(&*profile);
    if (renderer) overlay.Update(systems->ui, *profile, renderer->framesDrawn(), engine::Window::Now());
  }
  engine.RunFrame(dt);
  AfterFrame(inGame, dt);
  live.Update(engine);
  return true;
}

Session::Session(const GameOptions& options) : impl_(std::make_unique<Impl>(options)) {}

Session::~Session() = default;

bool Session::Step() {
  Impl& s = *impl_;
  if (s.over) return false;
  try {
    s.over = !s.Frame();
  } catch (const std::exception& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    s.status = 1;
    s.over = true;
  }
  return !s.over;
}

void Session::WaitForFrame() {
  Impl& s = *impl_;
  if (s.virtualClock || s.over) return;
  if (s.paused) {
    engine::Window::SleepSeconds(0.05);
    return;
  }
  // Real time, capped at the target frame rate.
  const double target = 1.0 / std::max(s.systems->engine.time().targetFrameRate, 1);
  const double now = engine::Window::Now();
  if (now - s.last >= target) return;
  // After a frame that drew nothing, wait for input rather than sleep: a touch on an idle screen
  // is answered at once.
  if (!s.drewLast && s.window.isOpen()) {
    s.window.WaitForEvent(target - (now - s.last));
  } else {
    engine::Window::SleepSeconds(target - (now - s.last));
  }
}

int Session::Finish() {
  Impl& s = *impl_;
  if (s.finished) return s.status;
  s.finished = s.over = true;
  engine::Engine& engine = s.systems->engine;
  LogFrameTimes(s.movingFrames);
  if (s.profile) {
    engine.SetProfile(nullptr);
    std::cout << s.profile->Table() << std::flush;
  }
  if (s.renderer && !s.options.screenshot.empty() && s.status == 0) {
    std::string error;
    if (!s.renderer->SaveScreenshot(s.options.screenshot, &error)) {
      std::cerr << "pinflick: " << error << "\n";
      s.status = 1;
    }
  }
  if (!s.options.dumpState.empty() && !WriteDump(s.options.dumpState, DumpState(engine).dump(2) + "\n")) {
    std::cerr << "pinflick: cannot write " << s.options.dumpState << "\n";
    s.status = s.status ? s.status : 1;
  }
  // Writes a failed save kept are tried once more; if they still cannot be saved, the player's
  // progress of this run is lost and the run failed.
  if (!engine::PlayerPrefs::Save()) {
    std::cerr << "pinflick: the player's progress could not be saved in " << s.store->store().File() << ": "
              << s.store->store().SaveFailure() << "\n";
    s.status = s.status ? s.status : 1;
  }
  return s.status;
}

int Session::Run() {
  do {
    WaitForFrame();
  } while (Step());
  return Finish();
}

engine::Engine& Session::engine() { return impl_->systems->engine; }
engine::ScriptPlayer* Session::player() { return impl_->player ? &*impl_->player : nullptr; }
int Session::gameFrames() const { return impl_->gameFrames; }

}  // namespace pinflick
