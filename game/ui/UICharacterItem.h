// UICharacterItem: one ball's button in the shop: its mesh, its price while it is locked (gold
// while the balance pays it, in the locked look with a lock while it does not), and a mark on the
// ball in use. Pressing an unlocked ball puts it in use and returns to the menu with
// the level rebuilt around it; pressing a locked one buys it when the coins suffice (it is in use
// at once, the shop stays open) and buzzes otherwise.
#pragma once

#include "game/core/GameTypes.h"
#include "engine/core/component.h"

namespace engine {
class Label;
class Sprite;
}  // namespace engine

namespace pinflick {

class UICharacterItem : public engine::Component {
 public:
  static constexpr const char* kSelected = "select_01";
  static constexpr const char* kNotSelected = "select_02";

  engine::Ref<engine::GameObject> ballMesh;  // its UiMesh shows the ball
  engine::Ref<engine::GameObject> unlockAnchor;
  engine::Ref<engine::GameObject> lockAnchor;
  engine::Ref<engine::Label> priceLabel;
  engine::Ref<engine::GameObject> affordableLook;  // optional: the price's look while the coins suffice
  engine::Ref<engine::GameObject> tooDearLook;     // optional: ... and while they do not
  engine::Ref<engine::Sprite> selectSprite;
  PlayerData thisPlayer;

  void InitItem(const PlayerData& player);
  // Selected, this ball becomes the ball in use (stored at once).
  void IsSelected(bool select);
  void ButtonSelect();

  bool IsUnlocked() const;
  // The price's look for the coin balance now.
  void ShowPrice();

 private:
  void SetLockState();
  void Buy(int price);
};

void RegisterUICharacterItem();

}  // namespace pinflick
