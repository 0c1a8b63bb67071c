// A small world for the SDK stand-ins: an Engine with an empty scene, Input, the UiSystem and the
// SdkSystem in the app's order, a pointer driven in screen pixels, and a journal of SDK events,
// each stamped with the SDK clock's time. Each world starts from fresh SDKs and the ads setting
// it is given, and leaves them fresh.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/sdk/ad_unit_sdk.h"
#include "engine/sdk/ads_mode.h"
#include "engine/sdk/fresh_sdks.h"
#include "engine/sdk/placement_sdk.h"
#include "engine/sdk/sdk_system.h"
#include "engine/sdk/sdk_types.h"
#include "engine/sdk/video_overlay.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace sdk_test {

inline constexpr double kFrame = 1.0 / 60;

struct Entry {
  std::string event;
  double at;  // SDK clock (s)
  friend bool operator==(const Entry&, const Entry&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Entry& e) { return os << e.event << " @" << e.at; }

class SdkWorld {
 public:
  explicit SdkWorld(engine::sdk::AdsMode mode = engine::sdk::AdsMode::Watch, bool interactive = false) {
    engine::RegisterWidgetTypes();
    engine::sdk::RegisterSdkTypes();
    engine::sdk::SetAds({mode, interactive});
    engine.SetScene(std::make_unique<engine::Scene>("sdk"));
    engine.AddSystem(&input);
    engine.AddSystem(&ui);
    engine.AddSystem(&sdk);
    input.SetScreenSize(720, 1280);
    engine::GameObject* game = engine.scene()->CreateObject("GameCanvas");
    game->AddComponent<engine::UiCanvas>();
  }

  engine::Scene& scene() { return *engine.scene(); }
  double now() const { return sdk.now(); }
  void Note(const std::string& event) { journal.push_back({event, now()}); }

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.RunFrame(kFrame);
  }
  // Runs frames until the SDK clock has reached `seconds` from the world's start.
  void RunUntil(double seconds) {
    while (now() + 1e-9 < seconds) engine.RunFrame(kFrame);
  }
  void RunFor(double seconds) { RunUntil(now() + seconds); }

  // The live overlay, or null.
  engine::sdk::VideoOverlay* overlay() {
    auto* o = scene().FindObjectOfType<engine::sdk::VideoOverlay>();
    return o && !o->gameObject().isDestroying() ? o : nullptr;
  }
  // Screen pixels of the centre of the named widget of the overlay.
  glm::vec2 CentreOf(const std::string& name) {
    for (const auto& p : ui.Layout()) {
      if (p.widget->gameObject().name() != name) continue;
      return glm::vec2(p.toScreen * glm::vec3((p.min + p.max) * 0.5f, 1.0f));
    }
    ADD_FAILURE() << "no widget '" << name << "' on screen";
    return {0, 0};
  }
  // Presses and releases at `pixels`, a frame each.
  void Tap(glm::vec2 pixels) {
    input.PointerDown(pixels);
    Run(1);
    input.PointerUp(pixels);
    Run(1);
  }

  // First, so that the SDKs are fresh before anything of the world reaches them, and after it.
  engine::sdk::FreshSdks fresh;
  std::vector<Entry> journal;
  engine::Input input;
  engine::UiSystem ui;
  engine::sdk::SdkSystem sdk;
  // Last, so that it goes first: its scene's teardown still finds the systems.
  engine::Engine engine;
};

// The time at which `event` was first noted; NaN when it never was.
inline double TimeOf(const std::vector<Entry>& journal, const std::string& event) {
  for (const auto& e : journal) {
    if (e.event == event) return e.at;
  }
  return std::nan("");
}

inline std::vector<std::string> Events(const std::vector<Entry>& journal) {
  std::vector<std::string> out;
  for (const auto& e : journal) out.push_back(e.event);
  return out;
}

}  // namespace sdk_test
