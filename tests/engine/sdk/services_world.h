// A small world for the platform services' tests: an Engine with an empty scene, Input and the UI
// toolkit in every frame (as in the app), a preferences store in the test's own scratch folder
// installed as PlayerPrefs, and a device clock the test moves by hand.
#pragma once

#include "scratch_folder.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/device/date_time.h"
#include "engine/input/input.h"
#include "engine/store/player_prefs.h"
#include "engine/store/prefs_store.h"
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace services_test {

inline constexpr double kFrame = 1.0 / 60;

class ServicesWorld {
 public:
  ServicesWorld() : folder_("services_tests") {
    engine::log::ClearRecent();
    engine::DeviceClock::now = [this] { return now; };
    OpenStore();
    engine.SetScene(std::make_unique<engine::Scene>("services"));
    engine.AddSystem(&input);
    engine.AddSystem(&ui);
    input.SetScreenSize(720, 1280);
  }
  ~ServicesWorld() {
    engine::PlayerPrefs::Install(nullptr);
    engine::DeviceClock::now = nullptr;
  }

  const std::filesystem::path& folder() const { return folder_.Path(); }

  // Closes the store without saving and opens it again, as a new run of the game would.
  void OpenStore() {
    engine::PlayerPrefs::Install(nullptr);
    store.reset();
    store = std::make_unique<engine::PrefsStore>(folder_.Path() / "prefs.db");
    engine::PlayerPrefs::Install(store.get());
  }

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      now += std::chrono::microseconds(16667);
      engine.RunFrame(kFrame);
    }
  }
  void RunSeconds(double seconds) { Run(static_cast<int>(seconds / kFrame + 0.5)); }

  engine::Scene& scene() { return *engine.scene(); }

  // Taps the centre of the first active widget whose button calls `handler`; false when none.
  bool Tap(const std::string& handler) {
    const auto at = ui.LocateHandler(handler, 0);
    if (!at) return false;
    const glm::vec2 pixels = *at * ui.screenSize();
    input.PointerDown(pixels);
    Run(1);
    input.PointerUp(pixels);
    Run(1);
    return true;
  }

  engine::UtcTime now = engine::UtcTime(std::chrono::seconds(1'798'000'000));

 private:
  pf_test_support::ScratchFolder folder_;

 public:
  std::unique_ptr<engine::PrefsStore> store;
  engine::Input input;
  engine::UiSystem ui;
  // Last, so that it goes first: its scene's teardown still finds the systems.
  engine::Engine engine;
};

}  // namespace services_test
