// GiftPackagePanel: the daily gift, over the menu. Collect pays the gift's coins and stores today
// as the day the gift was taken, so it is not due again until another day.
#pragma once

#include "game/ui/Screen.h"
#include "engine/core/component.h"

#include <optional>

namespace engine {
class Label;
}

namespace pinflick {

class GiftPackagePanel : public engine::Component, public Screen {
 public:
  int giftCoins = 50;
  engine::Ref<engine::Label> giftLabel;  // "+50"

  void Show();
  void Hide();
  void ButtonClose() { Hide(); }
  void ButtonCollect();

  // Whether the gift is due. The GameManager answers that once per run, so the first answer is
  // kept (and turned false by a collect).
  bool IsDue();

 private:
  std::optional<bool> due_;
};

void RegisterGiftPackagePanel();

}  // namespace pinflick
