/*
 * Resets the static state of the game's classes by plain assignment, with one routine serving both
 * the start and the end of a run. The list is kept by hand: a new static member needs its own line
 * here, and a changed starting value in a header must be changed here as well.
 */
#include "game/core/GameStatics.h"

#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/TarvoGameManager.h"
#include "game/core/TemplateManager.h"
#include "game/playfield/CameraManager.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/SoundManager.h"
#include "game/services/AdsManager.h"
#include "game/services/AppToolManager.h"
#include "game/services/NativeBridgeAdsManager.h"
#include "game/services/SDKCombo.h"
#include "game/services/SDKManager.h"
#include "game/services/SocialGameCenter.h"
#include "game/ui/CharacterPanel.h"
#include "game/ui/LevelPanel.h"
#include "game/ui/PlayHints.h"

namespace pinflick {

GameStatics::GameStatics() { Clear(); }
GameStatics::~GameStatics() { Clear(); }

// The values are those the headers start them with.
void GameStatics::Clear() {
  GameManager::Instance = nullptr;
  GameManager::currentLevel = 0;
  GameManager::currentCharId = "001";
  // Making a GameStatics clears this too, so a forced style has to be set after the object is
  // made, or it is lost.
  GameManager::forcedStyle.reset();
  DataManager::Instance = nullptr;
  DataManager::MaxLevelIndex = 91;
  TemplateManager::instance = nullptr;
  TemplateManager::loadedLevel_.clear();
  TarvoGameManager::coin = 0;
  TarvoGameManager::gold = 0;
  TarvoGameManager::mGachaGold = 200;
  TarvoGameManager::SoundOff = false;
  TarvoGameManager::BatterySave = false;
  TarvoGameManager::Vibrate = true;
  TarvoGameManager::GameTimes = 0;
  TarvoGameManager::GameAdsTimes = 0;
  TarvoGameManager::MinTimeToAllowNewAd = 300.0f;
  // This is a moment in game time: a value of 500 kept from an earlier run would lie ahead of a
  // new run whose clock starts at 0.
  TarvoGameManager::_timeLastAdFinished = 0.0f;
  CameraManager::instance = nullptr;
  FlickControl::mInstance = nullptr;
  SoundManager::Instance = nullptr;
  AdsManager::Instance = nullptr;
  AppToolManager::instance = nullptr;
  NativeBridgeAdsManager::DoAndroidCNSdk = false;
  NativeBridgeAdsManager::aJC = {};
  SDKCombo::instance = nullptr;
  SDKCombo::AnalyticsAppId.clear();
  SDKCombo::secondAnalyticsInitialized = false;
  SDKCombo::IsInitLogin = true;
  SDKCombo::dependencyStatus = engine::DependencyStatus::UnavailableOther;
  SDKManager::m_Instance = nullptr;
  SocialGameCenter::Instance = nullptr;
  CharacterPanel::isInit = false;
  LevelPanel::isInit = false;
  PlayHints::Instance = nullptr;
}

}  // namespace pinflick
