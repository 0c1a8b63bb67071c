#include "app/game_app.h"

#include "app/state_dump.h"
#include "game/core/GameManager.h"
#include "game/core/Register.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/log.h"
#include "engine/data/data_error.h"
#include "engine/data/registry.h"
#include "engine/data/resources.h"
#include "engine/data/scene_loader.h"
#include "engine/device/shared_clock.h"
#include "engine/input/input.h"
#include "engine/input/script.h"
#include "engine/physics/physics.h"
#include "engine/audio/audio_system.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/store/player_prefs.h"
#include "game/ui/Panels.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

namespace pinflick {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// A headless run whose game scene never comes up stops after this many frames (the loading bar
// needs well under 400).
constexpr int kMaxLoadingFrames = 3000;

std::optional<engine::SntpServer> TimeServer(const GameOptions& options, engine::Resources& resources) {
  std::string server = options.timeServer;
  // Headless runs are tests and scripted checks: they reach a time server only when told which.
  if (server.empty() && options.headless) return std::nullopt;
  if (server.empty()) {
    const auto file = resources.AssetFile("settings.json");
    const auto settings = engine::Resources::ReadJson(file, resources.ShownName(file));
    if (auto it = settings.find("timeServer"); it != settings.end() && it->is_string()) server = it->get<std::string>();
  }
  return engine::ParseSntpServer(server);
}

bool InGameScene(engine::Engine& engine) { return engine.scene() && engine.scene()->name() == "game"; }

}  // namespace

int RunGame(const GameOptions& options) {
  if (options.headless && !options.frames && options.script.empty()) {
    std::cerr << "pinflick: --headless needs --frames or --script to know when to stop\n";
    return 2;
  }
  if (options.headless && !options.screenshot.empty()) {
    std::cerr << "pinflick: --screenshot renders, so it cannot go with --headless\n";
    return 2;
  }
  if (!options.screenshot.empty() && !options.frames && options.script.empty()) {
    std::cerr << "pinflick: --screenshot needs --frames or --script to know which frame to keep\n";
    return 2;
  }
  // Offscreen runs (screenshots) are tests and checks: they run on the virtual clock too.
  const bool offscreen = !options.screenshot.empty();
  const bool virtualClock = options.headless || offscreen;

  std::optional<engine::ScriptParse> script;
  if (!options.script.empty()) {
    std::ifstream in(options.script);
    if (!in) {
      std::cerr << "pinflick: cannot read the script " << options.script << "\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    script = engine::ParseScript(text.str(), options.script.string());
    if (!script->error.empty()) {
      std::cerr << "pinflick: " << script->error << "\n";
      return 2;
    }
  }

  std::error_code ec;
  std::filesystem::create_directories(options.dataDir, ec);
  std::string warning;
  std::unique_ptr<engine::PrefsStore> store;
  try {
    store = engine::PrefsStore::OpenOrRecover(options.dataDir / "prefs.db", &warning);
  } catch (const std::exception& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    return 1;
  }
  if (!warning.empty()) std::cerr << "pinflick: " << warning << "\n";
  engine::PlayerPrefs::Install(store.get());
  struct Uninstall {
    ~Uninstall() { engine::PlayerPrefs::Install(nullptr); }
  } uninstall;

  engine::Engine engine;
  engine::Resources resources(options.contentDir);
  engine::SceneManager scenes(engine, resources);
  engine::Input input;
  engine::PhysicsWorld physics;
  scenes.SetDeterministic(virtualClock);
  engine.AddSystem(&scenes);
  engine.AddSystem(&input);
  engine.AddSystem(&physics);
  RegisterGameTypes();
  if (options.seed) engine.random().Seed(*options.seed);

  std::unique_ptr<engine::IndependentClock> clock;
  try {
    clock = std::make_unique<engine::IndependentClock>(TimeServer(options, resources));
  } catch (const engine::DataError& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    return 1;
  }
  engine::SharedClock::Install(clock.get());
  struct UninstallClock {
    ~UninstallClock() { engine::SharedClock::Install(nullptr); }
  } uninstallClock;

  if (options.level) GameManager::SetCurrentLevel(*options.level);

  engine::Window window;
  std::unique_ptr<engine::Renderer> renderer;
  std::unique_ptr<engine::AudioSystem> audio;
  if (!options.headless) {
    // A game without a sound device still plays, silently.
    audio = std::make_unique<engine::AudioSystem>();
    if (!audio->Open()) engine::log::Warn("no sound device: playing silently");
    std::string error;
    engine::WindowOptions wo;
    wo.offscreen = offscreen;
    if (!window.Open(wo, &error)) {
      std::cerr << "pinflick: " << error << "\n";
      return 1;
    }
    renderer = std::make_unique<engine::Renderer>();
    if (!renderer->Init(window.drawableWidth(), window.drawableHeight(), &error)) {
      std::cerr << "pinflick: " << error << "\n";
      return 1;
    }
    engine.AddSystem(renderer.get());
    input.SetScreenSize(window.drawableWidth(), window.drawableHeight());
  }

  try {
    engine::LoadScene(engine, resources, "startup");
  } catch (const std::exception& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    return 1;
  }

  std::optional<engine::ScriptPlayer> player;
  if (script) player.emplace(std::move(script->commands), input, kFrame);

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
        if (ev.resized && renderer) renderer->Resize(window.drawableWidth(), window.drawableHeight());
        if (ev.wentToBackground) {
          // Nothing the player did may be lost while the game is away, and no game time passes.
          engine::PlayerPrefs::Save();
          paused = true;
        }
        if (ev.cameToForeground) {
          paused = false;
          last = engine::Window::Now();
        }
        if (paused && !virtualClock) {
          engine::Window::SleepSeconds(0.05);
          continue;
        }
      }
      const bool inGame = InGameScene(engine);
      if (inGame) {
        if (options.frames && gameFrames >= *options.frames) break;
        if (player && !options.frames && player->finished()) break;
        if (player && !player->finished()) player->Step();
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
          engine::Window::SleepSeconds(target - (now - last));
          now = engine::Window::Now();
        }
        dt = now - last;
        last = now;
      }
      engine.RunFrame(dt);
      if (window.isOpen()) window.Present();
      if (inGame) {
        ++gameFrames;
        if (gameFrames == 1 && options.autostart) {
          GameManager* gm = GameManager::Instance.get();
          if (gm && gm->menuPanel) gm->menuPanel->ButtonStartGame();
        }
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    status = 1;
  }

  if (renderer && !options.screenshot.empty() && status == 0) {
    std::string error;
    if (!renderer->SaveScreenshot(options.screenshot, &error)) {
      std::cerr << "pinflick: " << error << "\n";
      status = 1;
    }
  }
  if (!options.dumpState.empty()) {
    std::ofstream out(options.dumpState);
    out << DumpState(engine).dump(2) << "\n";
    if (!out) {
      std::cerr << "pinflick: cannot write " << options.dumpState << "\n";
      status = status ? status : 1;
    }
  }
  engine::PlayerPrefs::Save();
  if (renderer) engine.RemoveSystem(renderer.get());
  return status;
}

}  // namespace pinflick
