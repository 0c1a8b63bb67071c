#include "app/game_app.h"

#include "app/state_dump.h"
#include "game/core/GameManager.h"
#include "game/core/Register.h"
#include "game/services/BuildSettings.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"
#include "engine/core/coroutine.h"
#include "engine/core/engine.h"
#include "engine/core/platform.h"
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
#include <memory>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>
#include <utility>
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

// The run as a coroutine: its frame keeps everything the run holds, so that it can wait between
// two frames where the platform calls the game once a frame (NextFrame). Elsewhere it never waits,
// and it has ended when it returns.
class RunTask {
 public:
  struct promise_type {
    int status = 0;
    RunTask get_return_object() { return RunTask(Handle::from_promise(*this)); }
    engine::coro::suspend_never initial_suspend() noexcept { return {}; }
    engine::coro::suspend_always final_suspend() noexcept { return {}; }
    void return_value(int s) { status = s; }
    void unhandled_exception() { throw; }
  };
  using Handle = engine::coro::coroutine_handle<promise_type>;

  explicit RunTask(Handle h) : h_(h) {}
  RunTask(RunTask&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  RunTask& operator=(RunTask&&) = delete;
  ~RunTask() {
    if (h_) h_.destroy();
  }
  bool done() const { return !h_ || h_.done(); }
  void Resume() {
    if (!done()) h_.resume();
  }
  int status() const { return h_ ? h_.promise().status : 1; }

 private:
  Handle h_;
};

// The end of one frame of the run: where the platform calls the game once a frame, the run waits
// here for the next call.
struct NextFrame {
  bool await_ready() const noexcept { return !engine::platform::kCalledEachFrame; }
  void await_suspend(RunTask::Handle) const noexcept {}
  void await_resume() const noexcept {}
};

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
    if (!file.filename().string().starts_with("ball_")) engine::BuildMesh(engine::Resources::ReadJson(file, shown), shown);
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
std::string CheckOptions(const GameOptions& options, std::optional<int> levelCount) {
  if (options.level && levelCount && (*options.level < 1 || *options.level > *levelCount)) {
    return "--level " + std::to_string(*options.level) + ": the game has levels 1 to " + std::to_string(*levelCount);
  }
  if (!options.timeServer.empty() && !engine::IsSntpServerSetting(options.timeServer)) {
    return "--time-server '" + options.timeServer + "': expected HOST[:PORT] or off";
  }
  if (options.headless && !options.frames && options.script.empty() && !options.quitAfter && !options.driver) {
    return "--headless needs --frames, --script or --quit-after to know when to stop";
  }
  if (options.headless && !options.screenshot.empty()) return "--screenshot renders, so it cannot go with --headless";
  if (!options.screenshot.empty() && !options.frames && options.script.empty()) {
    return "--screenshot needs --frames or --script to know which frame to keep";
  }
  return {};
}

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
  engine::log::Info("frames drawn in a row: {}, the median {:.1f} ms ({:.0f} a second), the slowest twentieth over {:.1f} ms",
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
bool SetUpAds(const GameOptions& options, bool unattended) {
  engine::sdk::AdsSettings ads;
  if (!options.ads.empty()) {
    std::string error;
    const auto mode = engine::sdk::ParseAdsMode(options.ads, &error);
    if (!mode) {
      std::cerr << "pinflick: --ads: " << error << "\n";
      return false;
    }
    ads.mode = *mode;
  }
  ads.interactive = !unattended && options.ads.empty();
  engine::sdk::SetAds(ads);
  return true;
}

}  // namespace

namespace {

RunTask Run(const GameOptions options) {
  const std::optional<int> levelCount = CatalogueLevelCount(options.contentDir);
  if (const std::string problem = CheckOptions(options, levelCount); !problem.empty()) {
    std::cerr << "pinflick: " << problem << "\n";
    co_return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  struct Quiet {
    bool on;
    explicit Quiet(bool q) : on(q) {
      if (on) engine::log::SetConsoleLevel(spdlog::level::err);
    }
    ~Quiet() {
      if (on) engine::log::SetConsoleLevel(spdlog::level::info);
    }
  } quietLog(options.quiet);
  // Offscreen runs (screenshots) are tests and checks: they run on the virtual clock too.
  const bool offscreen = !options.screenshot.empty();
  const bool virtualClock = options.headless || offscreen;

  std::optional<engine::ScriptParse> script;
  if (!options.script.empty()) {
    std::string problem;
    script = ReadScript(options.script, problem);
    if (!script) {
      std::cerr << "pinflick: --script " << options.script.string() << ": " << problem << "\n";
      co_return 2;
    }
    if (!script->error.empty()) {
      std::cerr << "pinflick: " << script->error << "\n";
      co_return 2;
    }
  }

  // The window comes first: nothing before it needs it, and the player sees the game start at once
  // while the store, the content and the renderer get ready.
  engine::Window window;
  std::unique_ptr<engine::AudioSystem> audio;
  if (!options.headless) {
    std::string error;
    engine::WindowOptions wo;
    wo.offscreen = offscreen;
    wo.width = options.windowWidth;
    wo.height = options.windowHeight;
    wo.background = kLoadingBackground;
    if (!window.Open(wo, &error)) {
      std::cerr << "pinflick: " << error << "\n";
      co_return 1;
    }
    // A game without a sound device still plays, silently (the audio system says so, once). The
    // device is found on a thread of its own while the renderer starts and the first frames draw;
    // it starts after the window, since SDL's start-up of the video (with its events and timers)
    // and of the audio must not run at once. (The only part of SDL started later is the haptics,
    // at a rumble, long after a normal device has opened.)
    audio = std::make_unique<engine::AudioSystem>();
    audio->OpenInBackground();
  }

  std::error_code ec;
  std::filesystem::create_directories(options.dataDir, ec);
  if (ec) {
    std::cerr << "pinflick: cannot make the data folder " << options.dataDir << ": " << ec.message() << "\n";
    co_return 1;
  }
  std::string warning;
  // Held until the run's last save is done: declared before the store, so it goes after it.
  std::optional<engine::ProfileLock> profileLock;
  std::unique_ptr<engine::PrefsStore> store;
  try {
    profileLock.emplace(options.dataDir);
    store = engine::PrefsStore::OpenOrRecover(options.dataDir / "prefs.db", &warning);
  } catch (const std::exception& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    co_return 1;
  }
  if (!warning.empty()) std::cerr << "pinflick: " << warning << "\n";
  engine::PlayerPrefs::Install(store.get());
  struct Uninstall {
    ~Uninstall() { engine::PlayerPrefs::Install(nullptr); }
  } uninstall;
  QuietDevices quiet(options.headless);

  engine::Engine engine;
  engine::Resources resources(options.contentDir);
  engine::SceneManager scenes(engine, resources);
  engine::Input input;
  engine::UiSystem ui;
  engine::PhysicsWorld physics;
  scenes.SetDeterministic(virtualClock);
  engine.AddSystem(&scenes);
  engine.AddSystem(&input);
  // Right after Input: the interface sees the frame's pointer first and claims the presses it takes.
  engine.AddSystem(&ui);
  // After the interface: the SDKs' events and videos run on the frame's real time, on the main thread.
  engine::sdk::SdkSystem sdk;
  engine.AddSystem(&sdk);
  // Analytics land in the data folder; the game services and the notifications live for the run.
  engine::analytics::SetDataFolder(options.dataDir);
  engine::GameServices gameServices;
  engine.AddSystem(&gameServices);
  engine::LocalNotifications notifications;
  notifications.Open();
  engine.AddSystem(&notifications);
  struct RemoveServices {
    engine::Engine& e;
    engine::EngineSystem* a;
    engine::EngineSystem* b;
    ~RemoveServices() {
      e.RemoveSystem(b);
      e.RemoveSystem(a);
    }
  } removeServices{engine, &gameServices, &notifications};
  engine.AddSystem(&physics);
  RegisterGameTypes();
  engine::sdk::RegisterSdkTypes();
  if (!SetUpAds(options, virtualClock)) co_return 2;
  // A windowed game starts from a new seed each time, so that every start has its own "random"
  // looks; headless and offscreen runs keep seed 1, so that a script plays the same run each time.
  const uint64_t seed = options.seed ? *options.seed : virtualClock ? 1 : ClockSeed();
  engine.random().Seed(seed);
  if (!options.seed && !virtualClock) engine::log::Info("random seed {} (--seed {} plays it again)", seed, seed);

  // The build's settings are checked before anything starts: a wrong one names its field.
  BuildSettings settings;
  try {
    settings = BuildSettings::Load(resources);
  } catch (const engine::DataError& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    co_return 1;
  }

  std::unique_ptr<engine::IndependentClock> clock;
  try {
    clock = std::make_unique<engine::IndependentClock>(TimeServer(options, settings));
  } catch (const engine::DataError& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    co_return 1;
  }
  engine::SharedClock::Install(clock.get());
  // The first sync starts now, on the clock's own thread, so that the first time the game asks
  // for the date it may already have the server's answer.
  clock->RequestSync();
  struct UninstallClock {
    ~UninstallClock() { engine::SharedClock::Install(nullptr); }
  } uninstallClock;

  if (options.level) {
    GameManager::SetCurrentLevel(*options.level);
  } else {
    KeepStoredLevelInCatalogue(levelCount);
  }
  GameManager::forcedStyle.reset();
  if (!options.style.empty()) {
    static constexpr std::array<std::string_view, kGameStyleCount> kStyles = {"green", "yellow", "blue", "purple", "white"};
    const auto it = std::find(kStyles.begin(), kStyles.end(), options.style);
    if (it == kStyles.end()) {
      std::cerr << "pinflick: --style " << options.style << ": expected green, yellow, blue, purple or white\n";
      co_return 2;
    }
    GameManager::forcedStyle = static_cast<GameStyle>(it - kStyles.begin());
  }

  std::unique_ptr<engine::Renderer> renderer;
  if (!options.headless) {
    std::string error;
    renderer = std::make_unique<engine::Renderer>();
    if (!renderer->Init(window.drawableWidth(), window.drawableHeight(), options.quality, &error)) {
      std::cerr << "pinflick: " << error << "\n";
      co_return 1;
    }
    engine.AddSystem(renderer.get());
    input.SetScreenSize(window.drawableWidth(), window.drawableHeight());
    // What the game scene draws and plays is made while the loading bar runs.
    // The balls of the shop are the exception: 24 of them would hold 9 MB for a screen the player
    // may not open; each is made the first time it is drawn (2 to 3 ms a ball).
    scenes.AddPreparer("meshes/", [r = renderer.get()](const std::string& path) {
      if (!path.starts_with("meshes/ball_")) r->PrepareMesh(path);
    });
    // By then the device has long been opening; the first clip waits for it if it must.
    scenes.AddPreparer("sounds/", [a = audio.get()](const std::string& path) { a->Preload(engine::AssetRef{path}); });
  } else {
    input.SetScreenSize(options.windowWidth, options.windowHeight);
  }
  ui.SetScreenSize(input.screenWidth(), input.screenHeight());
  {
    // A headless run draws and plays nothing, but the files a drawn game reads are checked all the
    // same, so that a broken one is refused however the game runs; a drawn run checks every
    // material, of which it draws only its style's. Before the start-up scene, so that the loading
    // takes the frames it always takes (a script replays the same run).
    try {
      CheckMaterials(resources);
      if (options.headless) CheckDrawnContent(resources, ui);
    } catch (const engine::DataError& e) {
      std::cerr << "pinflick: " << e.what() << "\n";
      co_return 1;
    }
  }

  try {
    engine::LoadScene(engine, resources, "startup");
  } catch (const std::exception& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    co_return 1;
  }

  std::optional<engine::ScriptPlayer> player;
  if (script || options.driver) {
    player.emplace(script ? std::move(script->commands) : std::vector<engine::ScriptCommand>{}, input, kFrame);
    player->SetTapLocator([&ui](const std::string& handler, int index) { return ui.LocateHandler(handler, index); });
  }
  LiveState live(options.liveState);

  // Without --quality, a window's tier steps down when the play field's frames cannot keep up.
  std::optional<engine::QualityGovernor> governor;
  if (renderer && !options.quality && !virtualClock) {
    engine::log::Info("rendering at {} quality on {}", engine::QualityName(renderer->quality()), engine::Renderer::GlRenderer());
    governor.emplace(renderer->quality(), kSlowFrame);
  }
  // --profile: the game scene's frames are timed from its first; the table is printed at exit.
  std::optional<engine::FrameProfile> profile;
  if (options.profile) profile.emplace();
  ProfileOverlay overlay;
  bool drewLast = false;
  // Every gap between two frames drawn in a row in the game scene, for the summary at exit.
  std::vector<float> movingFrames;
  const bool timeFrames = renderer && window.isOpen() && !virtualClock;

  int gameFrames = 0;
  int loadingFrames = 0;
  int status = 0;
  bool paused = false;
  double last = engine::Window::Now();
  try {
    for (;;) {
      if (window.isOpen()) {
        const engine::WindowEvents ev = window.PumpEvents(input);
        if (ev.quit) break;
        if (ev.resized) {
          if (renderer) renderer->Resize(window.drawableWidth(), window.drawableHeight());
          ui.SetScreenSize(window.drawableWidth(), window.drawableHeight());
        }
        if (ev.wentToBackground) {
          // Nothing the player did may be lost while the game is away, and no game time passes.
          engine::PlayerPrefs::Save();
          paused = true;
        }
        if (renderer && (ev.exposed || ev.cameToForeground)) renderer->Invalidate();
        if (ev.profileKey && profile) overlay.Toggle(ui);
        if (ev.cameToForeground) {
          paused = false;
          last = engine::Window::Now();
        }
        if (paused && !virtualClock) {
          engine::Window::SleepSeconds(0.05);
          co_await NextFrame{};
          continue;
        }
      }
      if (options.quitAfter &&
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >= *options.quitAfter) {
        break;
      }
      const bool inGame = InGameScene(engine);
      if (inGame) {
        if (options.frames && gameFrames >= *options.frames) break;
        if (player && !options.frames && !options.driver && player->finished()) break;
        // The script starts once the game scene has had its first frame, whose Start hooks put
        // up the menu that a first `tap` presses.
        if (player && gameFrames > 0 && !player->finished()) player->Step();
        if (player && !player->error().empty()) {
          std::cerr << "pinflick: " << player->error() << "\n";
          status = 1;
          break;
        }
      } else if ((virtualClock && ++loadingFrames > kMaxLoadingFrames) || !scenes.lastError().empty()) {
        std::cerr << "pinflick: the game scene did not load"
                  << (scenes.lastError().empty() ? "" : ": " + scenes.lastError()) << "\n";
        status = 1;
        break;
      }
      double dt = kFrame;
      if (!virtualClock) {
        // Real time, capped at the target frame rate.
        const double target = 1.0 / std::max(engine.time().targetFrameRate, 1);
        double now = engine::Window::Now();
        if (now - last < target) {
          // After a frame that drew nothing, wait for input rather than sleep: a touch on an idle
          // screen is answered at once.
          if (!drewLast && window.isOpen()) {
            window.WaitForEvent(target - (now - last));
          } else {
            engine::Window::SleepSeconds(target - (now - last));
          }
          now = engine::Window::Now();
        }
        dt = now - last;
        last = now;
      }
      if (inGame && options.hideInterface) {
        for (engine::UiCanvas* canvas : engine.scene()->FindObjectsOfType<engine::UiCanvas>()) canvas->alpha = 0.0f;
      }
      if (audio) audio->Poll();
      if (profile && inGame) {
        engine.SetProfile(&*profile);
        if (renderer) overlay.Update(ui, *profile, renderer->framesDrawn(), engine::Window::Now());
      }
      engine.RunFrame(dt);
      const bool drew = !renderer || renderer->drewLastFrame();
      if (window.isOpen() && drew) {
        const engine::ProfileScope timed(engine.profile(), engine::ProfileRow::CpuPresent);
        window.Present();
      }
      if (engine.profile()) engine.profile()->EndFrame();
      // The time between two drawn frames in a row is what the player sees; idle gaps do not count.
      if (timeFrames && inGame && drew && drewLast && movingFrames.size() < kTimedFrames) movingFrames.push_back(static_cast<float>(dt));
      if (governor && inGame && drew && drewLast) {
        if (const auto lower = governor->NoteFrame(dt)) {
          engine::log::Info("frames run long: rendering at {} quality", engine::QualityName(*lower));
          renderer->SetQuality(*lower);
        }
      }
      drewLast = drew && renderer;
      if (inGame) {
        ++gameFrames;
        // Loading parsed, built and compiled a great deal that is gone now: the allocator gives
        // the freed pages back, so that the game holds only what it uses.
        if (gameFrames == 1) {
          ReturnFreedMemory();
          // That first frame also made its first glyphs and shader programs, a tenth of a second
          // on a slow device while the loading screen still showed: none of it is game time, so
          // the menu's intro starts from its beginning instead of jumping ahead.
          if (!virtualClock) last = engine::Window::Now();
        }
        if (gameFrames == 1 && options.autostart) {
          GameManager* gm = GameManager::Instance.get();
          if (gm && gm->menuPanel) gm->menuPanel->ButtonStartGame();
        }
        if (options.driver && !options.driver(GameFrame{engine, *player, gameFrames})) break;
      }
      live.Update(engine);
      co_await NextFrame{};
    }
  } catch (const std::exception& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    status = 1;
  }

  LogFrameTimes(movingFrames);
  if (profile) {
    engine.SetProfile(nullptr);
    std::cout << profile->Table() << std::flush;
  }
  if (renderer && !options.screenshot.empty() && status == 0) {
    std::string error;
    if (!renderer->SaveScreenshot(options.screenshot, &error)) {
      std::cerr << "pinflick: " << error << "\n";
      status = 1;
    }
  }
  if (!options.dumpState.empty() && !WriteDump(options.dumpState, DumpState(engine).dump(2) + "\n")) {
    std::cerr << "pinflick: cannot write " << options.dumpState << "\n";
    status = status ? status : 1;
  }
  // Writes a failed save kept are tried once more; if they still cannot be saved, the player's
  // progress of this run is lost and the run failed.
  if (!engine::PlayerPrefs::Save()) {
    std::cerr << "pinflick: the player's progress could not be saved in " << store->File() << ": "
              << store->SaveFailure() << "\n";
    status = status ? status : 1;
  }
  // The scene goes while every system it may call on its way out still exists.
  engine.SetScene(nullptr);
  if (renderer) engine.RemoveSystem(renderer.get());
  co_return status;
}

}  // namespace

// The run goes on frame by frame where the platform calls the game once a frame (a browser's page);
// elsewhere it has ended when Run returns.
int RunGame(const GameOptions& options) {
  auto run = std::make_shared<RunTask>(Run(options));
  if (run->done()) return run->status();
  engine::platform::RunEachFrame([run] {
    run->Resume();
    return !run->done();
  });
  return 0;
}

}  // namespace pinflick
