#include "engine/ui/ui_system.h"

#include "engine/ui/draw_list.h"

#include <stdexcept>

namespace engine {
namespace {
UiSystem* g_ui = nullptr;
}

struct UiSystem::State {};

UiSystem::UiSystem() : state_(std::make_unique<State>()) {
  if (g_ui) throw std::logic_error("only one UI system may exist at a time");
  g_ui = this;
}

UiSystem::~UiSystem() {
  if (g_ui == this) g_ui = nullptr;
}

UiSystem& UiSystem::Get() {
  if (!g_ui) throw std::logic_error("no UI system is running");
  return *g_ui;
}

bool UiSystem::Exists() { return g_ui != nullptr; }

void UiSystem::SetScreenSize(int width, int height) {
  screen_ = {width, height};
  screenSet_ = true;
}

glm::vec2 UiSystem::screenSize() const { return glm::vec2(screen_); }
float UiSystem::canvasScale() const { return 1.0f; }
void UiSystem::BeginFrame() {}
const std::vector<Placement>& UiSystem::Layout() { return placements_; }
std::optional<glm::vec2> UiSystem::LocateHandler(std::string_view, int) { return std::nullopt; }
void UiSystem::Dispatch() {}

}  // namespace engine
