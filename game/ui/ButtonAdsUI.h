// ButtonAdsUI: one rewarded-video button of a panel, edited inline in the panel's list. Its
// background is tinted bright while a video can play and grey otherwise; its attention animation
// shows only while a video can play.
#pragma once

#include "engine/core/game_object.h"
#include "engine/data/codecs.h"
#include "engine/ui/widget.h"

namespace pinflick {

struct ButtonAdsUI {
  engine::Ref<engine::Sprite> buttonAdsBg;
  engine::Ref<engine::GameObject> buttonAdsBgAnim;  // optional
};

}  // namespace pinflick

namespace engine {
template <>
struct RecordFields<pinflick::ButtonAdsUI> {
  static void Describe(RecordBuilder<pinflick::ButtonAdsUI>& b) {
    b.Field("buttonAdsBg", &pinflick::ButtonAdsUI::buttonAdsBg)
        .Field("buttonAdsBgAnim", &pinflick::ButtonAdsUI::buttonAdsBgAnim);
  }
};
}  // namespace engine
