// BasePanel: a screen of the game. Showing activates it and starts a refresh, every second, of how
// its rewarded-video buttons look (bright when a video can play, grey otherwise); hiding
// deactivates it and stops the refresh. Every override of Show or Hide calls the base first.
#pragma once

#include "engine/core/component.h"
#include "engine/data/codecs.h"
#include "engine/ui/widget.h"

#include <vector>

namespace pinflick {

struct ButtonAdsUI {
  engine::Ref<engine::Sprite> buttonAdsBg;
  engine::Ref<engine::GameObject> buttonAdsBgAnim;
};

class BasePanel : public engine::Component {
 public:
  std::vector<ButtonAdsUI> buttonAdsUI;

  virtual void Show(bool direct);
  virtual void Hide(bool direct);

 private:
  void UpdateBtnAdsBgByAds();
};

void RegisterBasePanel();

}  // namespace pinflick

namespace engine {
template <>
struct RecordFields<pinflick::ButtonAdsUI> {
  static void Describe(RecordBuilder<pinflick::ButtonAdsUI>& b) {
    b.Field("buttonAdsBg", &pinflick::ButtonAdsUI::buttonAdsBg).Field("buttonAdsBgAnim", &pinflick::ButtonAdsUI::buttonAdsBgAnim);
  }
};
}  // namespace engine
