// The game's screens, in one include: the panel base, the panels the GameManager switches
// between, the overlays over the menu (the prize wheel and the daily gift), and the small
// components the screens are made of.
#pragma once

#include "game/ui/BasePanel.h"
#include "game/ui/ButtonAdsUI.h"
#include "game/ui/CharacterPanel.h"
#include "game/ui/CoinFlight.h"
#include "game/ui/Confetti.h"
#include "game/ui/DailyLoginPanel.h"
#include "game/ui/EndPanel.h"
#include "game/ui/GamePanel.h"
#include "game/ui/GiftPackagePanel.h"
#include "game/ui/LevelPanel.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/MyTweenPostion.h"
#include "game/ui/OnAreaPress.h"
#include "game/ui/PagedGridPanel.h"
#include "game/ui/PausePanel.h"
#include "game/ui/PlayHints.h"
#include "game/ui/RevivePanel.h"
#include "game/ui/SettingPanel.h"
#include "game/ui/SwitchPanel.h"
#include "game/ui/TheLuckyRoller.h"
#include "game/ui/UICharacterItem.h"
#include "game/ui/UILevelItem.h"

namespace pinflick {

// Registers every type of the screens with the component registry, bases before the types that
// derive from them. The toolkit's own types are registered by the engine.
void RegisterUiTypes();

}  // namespace pinflick
