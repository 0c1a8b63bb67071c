#include "engine/ui/draw_list.h"

#include "engine/ui/font_atlas.h"
#include "engine/ui/sprite_sheet.h"

namespace engine {

UiPainter::UiPainter() : fonts_(std::make_unique<FontAtlas>()), sprites_(std::make_unique<SpriteSheet>()) {}
UiPainter::~UiPainter() = default;

const UiDrawList& UiPainter::Build(const std::vector<Placement>&, float) {
  list_.Clear();
  return list_;
}

FontAtlas& UiSystem::fonts() {
  if (!painter_) painter_ = std::make_unique<UiPainter>();
  return painter_->fonts();
}

SpriteSheet& UiSystem::sprites() {
  if (!painter_) painter_ = std::make_unique<UiPainter>();
  return painter_->sprites();
}

const UiDrawList& UiSystem::BuildDrawList() {
  if (!painter_) painter_ = std::make_unique<UiPainter>();
  return painter_->Build(Layout(), canvasScale());
}

}  // namespace engine
