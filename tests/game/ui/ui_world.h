// The game's screens put together in code over a small catalogue: the GameManager with every
// panel it switches between, the wheel and the gift over the menu, the catalogue and the
// progress, the sounds (named, never synthesised), a pointer the test moves in screen pixels, and
// a browser and a rumble motor that only record what they were asked.
#pragma once

#include "game_test_support.h"
#include "game_world.h"
#include "log_lines.h"

#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/TemplateManager.h"
#include "engine/core/log.h"
#include "engine/sdk/analytics.h"
#include "engine/device/haptics.h"
#include "engine/device/url.h"
#include "engine/input/input.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/playfield/CameraManager.h"
#include "game/playfield/LevelConfig.h"
#include "game/playfield/SoundManager.h"
#include "game/services/BuildSettings.h"
#include "game/ui/Panels.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include <optional>
#include <string>
#include <vector>

namespace ui_test {

namespace fs = std::filesystem;
using game_test::kFrame;

// Writes a small content folder, builds the managers and panels over it in code, and lets a test
// drive them frame by frame. The UiWorld constructor writes and loads the content and fills the
// TemplateManager from a Catalogue; Start then creates the scene and runs the first frame. After
// that a test calls panel methods or moves the pointer, and reads results from the public
// pointers, the DeviceProbe, the log and the analytics file. The device handlers and the analytics
// folder are process-wide, so only one UiWorld should live at a time.
struct Catalogue {
  int levels = 5;
  int balls = 3;
  int ballsPerLevel = 3;
  int pinsPerLevel = 2;
};

inline constexpr const char* kTermsUrl = "https://pinflick.test/terms";
inline constexpr const char* kPrivacyUrl = "https://pinflick.test/privacy";

// The item and dot templates of the grids, as small as their components allow.
inline nlohmann::json LevelItemTemplate() {
  // References inside the components are paths that begin with the root's own name, so renaming a
  // child means changing its path too. The JSON library reads a braced list as an object when each
  // element is a pair starting with a string, and as an array otherwise; hence the additional
  // brace level around a lone component.
  return {{"name", "LevelItem"},
          {"components",
           {{{"type", "Widget"}, {"size", {140, 140}}},
            {{"type", "Button"}, {"onClick", "ButtonLevel"}},
            {{"type", "UILevelItem"},
             {"unlockAnchor", "LevelItem/Unlock"},
             {"lockAnchor", "LevelItem/Lock"},
             {"levelIdLabel", "LevelItem/Unlock/Number"},
             {"starObj", {"LevelItem/Unlock/S0", "LevelItem/Unlock/S1", "LevelItem/Unlock/S2"}},
             {"currentMark", "LevelItem/Current"}}}},
          {"children",
           {{{"name", "Unlock"},
             {"children",
              {{{"name", "Number"}, {"components", {{{"type", "Label"}}}}},
               {{"name", "S0"}},
               {{"name", "S1"}},
               {{"name", "S2"}}}}},
            {{"name", "Lock"}},
            {{"name", "Current"}}}}};
}

inline nlohmann::json CharItemTemplate() {
  return {{"name", "CharItem"},
          {"components",
           {{{"type", "Widget"}, {"size", {190, 230}}},
            {{"type", "Button"}, {"onClick", "ButtonSelect"}},
            {{"type", "UICharacterItem"},
             {"ballMesh", "CharItem/Ball"},
             {"unlockAnchor", "CharItem/Unlock"},
             {"lockAnchor", "CharItem/Lock"},
             {"priceLabel", "CharItem/Lock/Price"},
             {"selectSprite", "CharItem/Select"}}}},
          {"children",
           {{{"name", "Ball"}, {"components", {{{"type", "UiMesh"}}}}},
            {{"name", "Unlock"}},
            {{"name", "Lock"}, {"children", {{{"name", "Price"}, {"components", {{{"type", "Label"}}}}}}}},
            {{"name", "Select"}, {"components", {{{"type", "Sprite"}}}}}}}};
}

inline nlohmann::json PageDotTemplate() {
  // Tag starts inactive, so a new dot has its tag off until code switches it on.
  return {
      {"name", "PageDot"},
      {"components", {{{"type", "Widget"}, {"size", {16, 16}}}, {{"type", "ScrollDot"}, {"dotTag", "PageDot/Tag"}}}},
      {"children", {{{"name", "Tag"}, {"active", false}}}}};
}

// Ball n of the catalogue: "00n", the first unlocked and free, the others locked at 100 × n.
inline pinflick::PlayerData BallEntry(int n) {
  // Every ball shares the one ball template that WriteContent writes; the id, lock state, price
  // and mesh path tell them apart.
  pinflick::PlayerData p = game_test::Ball(pinflick::ThreeDigitId(n), n == 1, "Balls/Ball");
  // The price is text, not a number: ball 1 gets "0" and ball 3 gets "300".
  p.price = n == 1 ? "0" : std::to_string(100 * n);
  p.playerMesh = engine::AssetRef{"meshes/ball_" + pinflick::ThreeDigitId(n) + ".json"};
  return p;
}

// Records every request the screens make of the device: addresses opened, rumbles.
class DeviceProbe {
 public:
  DeviceProbe() {
    // Both handlers capture this, so the probe has to stay at one address for as long as they are
    // installed.
    engine::SetUrlOpener([this](const std::string& address) {
      opened.push_back(address);
      return true;
    });
    // The first argument is dropped and only the duration is kept, one entry per request, so the
    // size of rumbles is the number of requests.
    engine::SetRumbler([this](float, int milliseconds) {
      rumbles.push_back(milliseconds);
      return true;
    });
  }
  ~DeviceProbe() {
    // The handlers point into this object and must be gone before its vectors are.
    engine::SetUrlOpener(nullptr);
    engine::SetRumbler(nullptr);
  }
  // A copy would record nothing, since the handlers write to the original, and its destructor
  // would uninstall them while the original is still in use.
  DeviceProbe(const DeviceProbe&) = delete;
  DeviceProbe& operator=(const DeviceProbe&) = delete;

  std::vector<std::string> opened;
  std::vector<int> rumbles;
};

class UiWorld {
 public:
  UiWorld(const fs::path& scratch, const Catalogue& catalogue) : store_(scratch / "prefs.db") {
    const fs::path root = scratch / "content";
    // The files must exist before the world is created on this folder and BuildSettings loads from
    // it, which is why world_ is an optional filled here and not in the initializer list.
    WriteContent(root, catalogue);
    world_.emplace(root);
    pinflick::BuildSettings::Load(world_->resources());
    world_->engine().AddSystem(&input_);
    // Lines logged earlier in the same process would otherwise count in LogCount and Played.
    engine::log::ClearRecent();
    // Analytics events land in the scratch folder's analytics.jsonl, from nothing.
    engine::analytics::SetDataFolder(scratch);
    // FilePath is asked after SetDataFolder so that it names the file in the scratch folder.
    // Removing a file that does not exist is not an error.
    fs::remove(engine::analytics::FilePath());
    // Done here and not in Start, so a test can still change the catalogue before the first frame.
    BuildCatalogue(catalogue);
  }
  ~UiWorld() {
    // The engine was given a plain pointer to input_, so it is taken back while the engine still
    // exists; the members are destroyed only after this body.
    if (world_) world_->engine().RemoveSystem(&input_);
    // Later events must not go to a scratch folder that may be deleted by then.
    engine::analytics::SetDataFolder(".");
  }
  UiWorld(const UiWorld&) = delete;
  UiWorld& operator=(const UiWorld&) = delete;

  // The game objects and panels; the first frame loads the current level and shows the menu.
  void Start(int level = 1) {
    // Has to come before the first frame, which loads whatever level is current. Call Start once
    // per world: BuildScene creates every object anew and overwrites the pointers.
    pinflick::GameManager::SetCurrentLevel(level);
    BuildScene();
    Frames(1);
    // Stops here with a clear message, because level() dereferences this without a check. A fatal
    // gtest assertion would only return from Start and let the test go on.
    if (!gm->currentLevelConfig) throw std::runtime_error("the scene start loaded no level");
  }

  void Frame() { world_->engine().RunFrame(frame_); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // A frame runs before done is first asked, so a condition that already holds still costs one
  // frame, and a limit of 0 returns false without asking.
  template <class F>
  bool FramesUntil(F&& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      Frame();
      if (done()) return true;
    }
    return false;
  }
  // Holds for every later frame, including those run by Press, Release and StartLevel: at 0.1 the
  // 30 frames of StartLevel cover 3 seconds.
  void SetFrameLength(double seconds) { frame_ = seconds; }
  double RealTime() const { return engine::Engine::time().realtimeSinceStartup; }
  double GameTime() const { return engine::Engine::time().time; }

  // The pointer, in screen pixels; each step is one frame.
  void Press(float x, float y) {
    // The event is handed over before the frame runs, so that same frame can react to it. A tap is
    // Press then Release, two frames in all; a drag puts MoveTo calls in between.
    input_.PointerDown({x, y});
    Frame();
  }
  void MoveTo(float x, float y) {
    input_.PointerMove({x, y});
    Frame();
  }
  void Release(float x, float y) {
    input_.PointerUp({x, y});
    Frame();
  }

  // The menu's start button, and the half second until the launch gate opens.
  void StartLevel() {
    // Calls the handler directly, so no pointer has to hit the button.
    menu->ButtonStartGame();
    Frames(30);
  }

  pinflick::LevelConfig& level() { return *gm->currentLevelConfig; }
  engine::Scene& scene() { return world_->scene(); }
  // Reads the object's own flag and not its parents': a label that is active inside a hidden panel
  // still counts as shown. Null counts as not shown.
  static bool Shown(const engine::Component* c) { return c && c->gameObject().activeSelf(); }

  // Sounds, as their one log line each names them.
  static int LogCount(const std::string& text) { return pf_test_support::LogLinesWith(text); }
  // Played("levelWin") counts the lines containing "sound sounds/levelWin.json ", so the argument
  // must be spelled as in the table in BuildScene.
  static int Played(const std::string& clip) { return LogCount("sound sounds/" + clip + ".json "); }
  // Analytics events whose name starts with `name`, as the keyed SDK wrote them to analytics.jsonl.
  static int Events(const std::string& name) {
    // If no event was written there is no file, the loop does not run and the count is 0.
    std::ifstream in(engine::analytics::FilePath());
    int count = 0;
    for (std::string line; std::getline(in, line);) {
      // The false turns off exceptions: a line that does not parse gives a discarded value, which
      // fails is_object and is skipped.
      const auto event = nlohmann::json::parse(line, nullptr, false);
      // Matches by prefix, so a short name also counts each longer name that begins with it; pass
      // the full name to narrow the count.
      if (event.is_object() && event.value("sdk", "") == "keyed" && event.value("event", "").starts_with(name)) ++count;
    }
    return count;
  }

  engine::Input& input() { return input_; }

  game_test::InstalledStore& store() { return store_; }
  // Plain pointers to components that live in the scene. The constructor sets catalogue; the
  // others stay null until Start.
  pinflick::TemplateManager* catalogue = nullptr;
  pinflick::DataManager* data = nullptr;
  pinflick::SoundManager* sounds = nullptr;
  pinflick::CameraManager* camera = nullptr;
  pinflick::GameManager* gm = nullptr;
  pinflick::MenuPanel* menu = nullptr;
  pinflick::SettingPanel* settings = nullptr;
  pinflick::GamePanel* hud = nullptr;
  pinflick::PausePanel* pause = nullptr;
  pinflick::EndPanel* end = nullptr;
  pinflick::RevivePanel* revive = nullptr;
  pinflick::LevelPanel* map = nullptr;
  pinflick::CharacterPanel* shop = nullptr;
  pinflick::DailyLoginPanel* wheelPanel = nullptr;
  pinflick::TheLuckyRoller* wheel = nullptr;
  pinflick::GiftPackagePanel* gift = nullptr;
  engine::Label* coinLabel = nullptr;
  // Declared before world_, so it is created earlier and destroyed later, and a request made while
  // the world is torn down still finds a live probe.
  DeviceProbe device;

 private:
  static void WriteContent(const fs::path& root, const Catalogue& c) {
    // With 5 levels this writes 001.json to 005.json. BuildCatalogue derives its references from
    // the same ThreeDigitId, and the two must stay in step.
    for (int n = 1; n <= c.levels; ++n) {
      const std::string id = pinflick::ThreeDigitId(n);
      game_test::WriteJson(root / "templates" / "Levels" / (id + ".json"),
                           game_test::LevelTemplate(id, c.pinsPerLevel, c.ballsPerLevel));
    }
    game_test::WriteJson(root / "templates" / "Balls" / "Ball.json", game_test::BallTemplate("Ball"));
    game_test::WriteJson(root / "templates" / "UI" / "LevelItem.json", LevelItemTemplate());
    game_test::WriteJson(root / "templates" / "UI" / "CharItem.json", CharItemTemplate());
    game_test::WriteJson(root / "templates" / "UI" / "PageDot.json", PageDotTemplate());
    // The shipped build settings, with addresses of the test's own.
    nlohmann::json settings =
        nlohmann::json::parse(game_test::ReadText(fs::path(PF_TEST_CONTENT_DIR) / "settings.json"));
    // Only these two keys are replaced; all other settings keep their shipped values.
    settings["termsUrl"] = kTermsUrl;
    settings["privacyUrl"] = kPrivacyUrl;
    game_test::WriteJson(root / "settings.json", settings);
  }

  void BuildCatalogue(const Catalogue& c) {
    catalogue = world_->Add<pinflick::TemplateManager>("TemplateManager");
    // Entries go in by number, so index 0 is ball 1.
    for (int n = 1; n <= c.balls; ++n) catalogue->playerTemplates.push_back(BallEntry(n));
    for (int n = 1; n <= c.levels; ++n) catalogue->levelTemplates.emplace_back("Levels/" + pinflick::ThreeDigitId(n));
  }

  template <class P>
  P* Panel(const std::string& name) {
    engine::GameObject* o = scene().CreateObject(name, canvas_);
    // Switched off before the component is added, so a panel is never active on creation and stays
    // hidden until something shows it. canvas_ must already be set.
    o->SetActive(false);
    return o->AddComponent<P>();
  }

  engine::GameObject* Child(engine::GameObject& parent, const std::string& name, bool active = true) {
    engine::GameObject* o = scene().CreateObject(name, &parent.transform());
    o->SetActive(active);
    return o;
  }
  engine::GameObject* Child(engine::Component& parent, const std::string& name, bool active = true) {
    return Child(parent.gameObject(), name, active);
  }

  void BuildScene() {
    data = world_->Add<pinflick::DataManager>("DataManager");
    sounds = world_->Add<pinflick::SoundManager>("SoundManager");
    // Pairs each SoundManager field with its own name, so one loop can assign them through
    // pointers to members. A further clip needs only another pair, provided its field has the same
    // type.
    for (auto [clip, name] : {std::pair{&pinflick::SoundManager::buttonWrong, "buttonWrong"},
                              std::pair{&pinflick::SoundManager::purchseOK, "purchseOK"},
                              std::pair{&pinflick::SoundManager::levelWin, "levelWin"},
                              std::pair{&pinflick::SoundManager::levelFail, "levelFail"},
                              std::pair{&pinflick::SoundManager::doubleCoin, "doubleCoin"}}) {
      sounds->*clip = engine::AssetRef{std::string("sounds/") + name + ".json"};
    }
    BuildCamera();

    gm = world_->Add<pinflick::GameManager>("GameManager");
    gm->levelAnchor = scene().CreateObject("LevelAnchor");
    // Must come before the first Panel call, which parents its object to canvas_.
    canvas_ = &scene().CreateObject("Canvas")->transform();
    coinLabel = scene().CreateObject("CoinLabel", canvas_)->AddComponent<engine::Label>();
    gm->coinLabel = coinLabel;

    // All panels are created before any Build step runs, because BuildMenu links the menu to the
    // wheel and gift panels.
    menu = Panel<pinflick::MenuPanel>("MenuPanel");
    settings = Panel<pinflick::SettingPanel>("SettingPanel");
    hud = Panel<pinflick::GamePanel>("GamePanel");
    pause = Panel<pinflick::PausePanel>("PausePanel");
    end = Panel<pinflick::EndPanel>("EndPanel");
    revive = Panel<pinflick::RevivePanel>("RevivePanel");
    map = Panel<pinflick::LevelPanel>("LevelPanel");
    shop = Panel<pinflick::CharacterPanel>("CharacterPanel");
    wheelPanel = Panel<pinflick::DailyLoginPanel>("DailyLoginPanel");
    gift = Panel<pinflick::GiftPackagePanel>("GiftPackagePanel");
    gm->menuPanel = menu;
    gm->settingPanel = settings;
    gm->gamePanel = hud;
    gm->endPanel = end;
    gm->revivePanel = revive;
    gm->levelPanel = map;
    gm->characterPanel = shop;

    BuildMenu();
    BuildSettings();
    BuildHud();
    BuildPause();
    BuildEnd();
    // Fills the part both grids share; the item template differs, so it is set after each call.
    BuildGrid(*map);
    map->levelItemTemplate = engine::TemplateRef("UI/LevelItem");
    BuildGrid(*shop);
    shop->charItemTemplate = engine::TemplateRef("UI/CharItem");
    BuildWheel();
    gift->giftLabel = Child(*gift, "Amount")->AddComponent<engine::Label>();
  }

  void BuildCamera() {
    engine::GameObject* rig = scene().CreateObject("CameraManager");
    camera = rig->AddComponent<pinflick::CameraManager>();
    camera->gameCamera = scene().CreateObject("GameCamera");
    camera->overLookTrans = scene().CreateObject("OverLook");
    camera->overLookTrans->transform().SetPosition({0.0f, 20.0f, 4.0f});
    camera->frontLookTrans = scene().CreateObject("FrontLook");
    camera->frontLookTrans->transform().SetPosition({0.0f, 3.0f, -6.0f});
  }

  void BuildMenu() {
    // Both buttons start hidden, so seeing one shown means that code run later turned it on.
    menu->luckyRollerButton = Child(*menu, "WheelButton", false);
    menu->giftButton = Child(*menu, "GiftButton", false);
    menu->dailyLoginPanel = wheelPanel;
    menu->giftPackagePanel = gift;
  }

  void BuildSettings() {
    // All four icons start active, so their state means nothing until the panel has chosen between
    // them.
    settings->SoundLockIcon = Child(*settings, "SoundOff");
    settings->SoundUnLockIcon = Child(*settings, "SoundOn");
    settings->VibrateLockIcon = Child(*settings, "VibrateOff");
    settings->VibrateUnLockIcon = Child(*settings, "VibrateOn");
  }

  void BuildHud() {
    hud->leftBallNum = Child(*hud, "Balls")->AddComponent<engine::Label>();
    hud->levelNum = Child(*hud, "Level")->AddComponent<engine::Label>();
    engine::GameObject* button = Child(*hud, "CameraButton");
    auto* hint = button->AddComponent<engine::TweenScale>();
    hint->from = glm::vec3(1.0f);
    hint->to = glm::vec3(1.12f);
    hint->duration = 0.6f;
    hint->style = engine::TweenStyle::PingPong;
    button->AddComponent<pinflick::OnAreaPress>();
    hud->cameraButton = button;
  }

  void BuildPause() {
    pause->pauseAnchor = Child(*pause, "Paused");
    pause->unPauseAnchor = Child(*pause, "Count", false);
    engine::GameObject* number = Child(*pause->unPauseAnchor, "Number");
    pause->unPauseLable = number->AddComponent<engine::Label>();
    auto* pop = number->AddComponent<engine::TweenScale>();
    pop->from = glm::vec3(1.4f);
    pop->to = glm::vec3(1.0f);
    pop->duration = 0.3f;
    // Disabled so that the number does not pop from 1.4 down to 1 before the tween is enabled.
    pop->SetEnabled(false);
  }

  void BuildEnd() {
    end->panelTitle = Child(*end, "Title")->AddComponent<engine::Label>();
    engine::GameObject* stars = Child(*end, "Stars");
    for (int i = 0; i < 3; ++i) {
      engine::GameObject* star = scene().CreateObject("Star" + std::to_string(i), &stars->transform());
      auto* pop = star->AddComponent<engine::TweenScale>();
      pop->from = glm::vec3(0.0f);
      pop->to = glm::vec3(1.0f);
      // This curve overshoots its end value before settling, so a star's scale passes 1 for a
      // moment.
      pop->curve = engine::TweenCurve::EaseOutBack;
      end->starObjs.emplace_back(star);
    }
    end->nextButtonLock = Child(*end, "NextLock");
    end->nextButtonUnLock = Child(*end, "NextUnLock");
    end->coinLabel = Child(*end, "Coins")->AddComponent<engine::Label>();
    end->scoreLabel = Child(*end, "Score")->AddComponent<engine::Label>();
  }

  void BuildGrid(pinflick::PagedGridPanel& grid) {
    grid.scrollAnchor = Child(grid, "Scroll");
    grid.dotAnchor = Child(grid, "Dots");
    grid.dotItem = engine::TemplateRef("UI/PageDot");
    grid.pressArea = Child(grid, "Close")->AddComponent<engine::PressArea>();
  }

  void BuildWheel() {
    wheel = Child(*wheelPanel, "Wheel")->AddComponent<pinflick::TheLuckyRoller>();
    wheelPanel->theLuckyRoller = wheel;
    wheelPanel->unlockAnchor = Child(*wheelPanel, "SpinUnLock");
    wheelPanel->lockAnchor = Child(*wheelPanel, "SpinLock");
    // Tip is a child of SpinLock, so lockAnchor must be assigned first.
    wheelPanel->gachaTimeTip = Child(*wheelPanel->lockAnchor, "Tip")->AddComponent<engine::Label>();
    wheelPanel->wonLabel = Child(*wheelPanel, "Won", false)->AddComponent<engine::Label>();
    wheelPanel->effects = {Child(*wheelPanel, "Sparkles"), Child(*wheelPanel, "Rays")};
  }

  engine::Input input_;  // outlives the engine that holds it
  // Declared before world_ so that the store outlives the world that runs over it.
  game_test::InstalledStore store_;
  std::optional<game_test::GameWorld> world_;
  engine::Transform* canvas_ = nullptr;
  double frame_ = kFrame;
};

}  // namespace ui_test
