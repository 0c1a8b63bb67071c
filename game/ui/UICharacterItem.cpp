/*
 * Draws one ball in the shop and handles a press on it. InitItem copies the player data and sets
 * the looks; ButtonSelect then either puts an unlocked ball in use and goes back to the menu, or
 * buys a locked one and stays in the shop. Lock state comes from the DataManager, the balance from
 * TarvoGameManager, so the looks must be refreshed after either changes.
 */
#include "game/ui/UICharacterItem.h"

#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "engine/data/registry.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/widget.h"
#include "game/services/SDKManager.h"
#include "game/ui/CharacterPanel.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/UiSupport.h"

namespace pinflick {

namespace {

constexpr int kNotForSale = -1;

// Null when there is no GameManager or it has no character panel, so callers check it.
CharacterPanel* Shop() {
  GameManager* gm = GameManager::Instance.get();
  return gm ? gm->characterPanel.get() : nullptr;
}

}  // namespace

// Without a DataManager the flag in the item's own copy of the data decides.
bool UICharacterItem::IsUnlocked() const {
  DataManager* data = DataManager::Instance.get();
  return data ? data->IsCharacterUnLockById(thisPlayer.id) : thisPlayer.unlocked;
}

void UICharacterItem::InitItem(const PlayerData& player) {
  // The copy comes first: the lock state, the price look and the selection below all read
  // thisPlayer.
  thisPlayer = player;
  if (ballMesh) {
    if (auto* mesh = ballMesh->GetComponent<engine::UiMesh>()) mesh->mesh = player.playerMesh;
  }
  SetLockState();
  if (priceLabel) priceLabel->text = player.price;
  IsSelected(GameManager::CurrentCharId() == player.id);
}

void UICharacterItem::SetLockState() {
  const bool unlocked = IsUnlocked();
  if (unlockAnchor) unlockAnchor->SetActive(unlocked);
  if (lockAnchor) lockAnchor->SetActive(!unlocked);
  ShowPrice();
}

void UICharacterItem::ShowPrice() {
  const int price = ui::ParseInt(thisPlayer.price, kNotForSale);
  // The first test is needed because kNotForSale is -1, which a balance of 0 would otherwise
  // cover. With a price of 500, 499 coins show the too-dear look and 500 the affordable one.
  const bool affordable = price != kNotForSale && TarvoGameManager::Coin() >= price;
  ui::SetShown(affordableLook, affordable);
  ui::SetShown(tooDearLook, !affordable);
}

// Despite its name this is a setter: true also makes the ball the current one, while false changes
// only the sprite.
void UICharacterItem::IsSelected(bool select) {
  if (select) GameManager::SetCurrentCharId(thisPlayer.id);
  if (selectSprite) selectSprite->spriteName = select ? kSelected : kNotSelected;
}

void UICharacterItem::ButtonSelect() {
  // A purchase takes the price, unlocks the ball and puts it in use in one commit.
  engine::PrefsAction action;
  if (IsUnlocked()) {
    // The shop's reset comes before this item is marked, so that the new mark is the last one set.
    if (CharacterPanel* shop = Shop()) shop->ResetCharacterSelect();
    IsSelected(true);
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    if (gm->characterPanel) gm->characterPanel->Hide(false);
    // The level is rebuilt so that its launch spot shows the ball now in use.
    gm->GameReset();
    if (gm->menuPanel) gm->menuPanel->Show(false);
    gm->ShowLevelWorld(true);
    return;
  }
  // The price is checked afresh at the press, by the same test as in ShowPrice, as the look on
  // screen decides nothing.
  const int price = ui::ParseInt(thisPlayer.price, kNotForSale);
  if (price != kNotForSale && TarvoGameManager::Coin() >= price) {
    Buy(price);
  } else {
    ui::Refuse();
  }
}

// Expects a locked ball and a price the balance covers, since it checks neither. The unlock must
// come before SetLockState, which reads it back to swap the anchors.
void UICharacterItem::Buy(int price) {
  if (GameManager* gm = GameManager::Instance.get()) gm->UpdateCoin(-price);
  if (DataManager* data = DataManager::Instance.get()) data->UnLockCharacterById(thisPlayer.id);
  SetLockState();
  CharacterPanel* shop = Shop();
  if (shop) {
    shop->ResetCharacterSelect();
    shop->ShowPrices();  // the balance is lower now
  }
  IsSelected(true);
  SDKManager::Instance().AnalyticsGameEvent("PurchaseChar_" + thisPlayer.id);
  ui::PlaySound(&SoundManager::purchseOK);
}

void RegisterUICharacterItem() {
  engine::TypeRegistry::Get()
      .Register<UICharacterItem>("UICharacterItem")
      .Field("ballMesh", &UICharacterItem::ballMesh)
      .Field("unlockAnchor", &UICharacterItem::unlockAnchor)
      .Field("lockAnchor", &UICharacterItem::lockAnchor)
      .Field("priceLabel", &UICharacterItem::priceLabel)
      .Field("affordableLook", &UICharacterItem::affordableLook)
      .Field("tooDearLook", &UICharacterItem::tooDearLook)
      .Field("selectSprite", &UICharacterItem::selectSprite)
      .Method("ButtonSelect", &UICharacterItem::ButtonSelect);
}

}  // namespace pinflick
