#include "game/ui/PlayHints.h"

#include "engine/core/engine.h"
#include "engine/data/registry.h"
#include "engine/input/input.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "game/core/GameManager.h"
#include "game/playfield/Bomb.h"
#include "game/playfield/FlickControl.h"
#include "game/playfield/LevelConfig.h"
#include "game/playfield/ObstacleItem.h"
#include "game/playfield/ObstacleKinds.h"
#include "game/playfield/RayPointLine.h"
#include "game/playfield/ScreenPoint.h"
#include "game/ui/GamePanel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pinflick {

namespace {

using engine::PlayerPrefs;

// The tips, in the order the game brings in their kinds (the first level with each: 6, 11, 16,
// 21, 27, 33, 39, 45, 51): every obstacle's, then the bomb's. A level with several kinds not met
// yet shows the newest one's, and they are all met.
struct Tip {
  std::string_view kind;
  std::string_view text;
};
constexpr Tip kBombTip{"Bomb", "Bombs blast pins"};

const std::vector<Tip>& Tips() {
  static const std::vector<Tip> tips = [] {
    std::vector<Tip> all;
    for (const ObstacleKind& k : ObstacleKinds()) all.push_back({ObstacleName(k.type), k.tip});
    all.push_back(kBombTip);
    return all;
  }();
  return tips;
}

// Seconds of game time.
constexpr float kFirstShowDelay = 0.6f;  // after the level starts: the camera settles first
constexpr float kReturnAfter = 4.0f;     // without input, the hand comes back
constexpr float kTipHold = 4.0f;
constexpr float kTipFadeIn = 0.25f;
constexpr float kTipFadeOut = 0.4f;
constexpr float kNudgeSeconds = 1.0f;

// The hand's loop: it comes down onto the press point, presses, pulls, holds, lets go and lifts
// away, then rests.
constexpr float kAppearEnd = 0.3f;
constexpr float kPressAt = 0.5f;
constexpr float kPullEnd = 1.5f;
constexpr float kLetGoAt = 1.9f;
constexpr float kGoneAt = 2.2f;
constexpr float kLoop = 2.8f;
constexpr float kTouchSeconds = 0.45f;

constexpr float kDemoPull = 0.2f;       // of the screen's height: between launching (0.1) and the cap (0.25)
constexpr float kHandRoom = 0.1f;       // of the screen's height below the fingertip, for the hand itself
constexpr float kMidScreen = 0.5f;      // the press point's height when the ball sits too low
constexpr float kAside = 70.0f;         // canvas units right of the ball's line, pressing mid-screen
constexpr float kLift = 50.0f;          // canvas units the hand hovers above the screen before and after
constexpr float kCaptionAbove = 60.0f;  // canvas units from the dots' far end up to the caption
constexpr float kNudgeAbove = 140.0f;   // canvas units from the ball up to the nudge

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float v) {
  v = Clamp01(v);
  return v * v * (3.0f - 2.0f * v);
}
float EaseOutBack(float v) {
  constexpr float c = 1.70158f;
  v = Clamp01(v) - 1.0f;
  return 1.0f + v * v * ((c + 1.0f) * v + c);
}

void Show(engine::Component* widget, bool shown) {
  if (widget && widget->gameObject().activeSelf() != shown) widget->gameObject().SetActive(shown);
}
bool Shown(const engine::Component* widget) { return widget && widget->gameObject().activeInHierarchy(); }

void Place(engine::Widget& widget, glm::vec2 canvasPoint) {
  widget.transform().SetLocalPosition(glm::vec3(canvasPoint, 0.0f));
}

glm::vec2 ScreenSize() {
  const engine::Input& input = engine::Input::Get();
  return {static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight())};
}

// Where the ball waiting at the launch spot shows, in screen pixels.
glm::vec2 BallOnScreen(const LevelConfig& level) {
  const engine::GameObject* spot = level.fakeBall ? level.fakeBall.get() : level.shooterPoint.get();
  const glm::vec2 screen = ScreenSize();
  const auto at = spot ? ScreenPointOf(spot->transform().position(), screen) : std::nullopt;
  return at ? *at : glm::vec2(screen.x * 0.5f, screen.y * 0.15f);
}

std::string MetKey(std::string_view kind) { return std::string(PlayHints::kKindMetKey) + std::string(kind); }

// The kinds of obstacle the level holds (kTips order) that this profile had not met yet: each is
// met now, and the newest one's tip shows; "" when none is new.
std::string_view MeetKindsOf(const LevelConfig& level) {
  const std::vector<Tip>& tips = Tips();
  std::vector<bool> present(tips.size(), false);
  auto mark = [&](std::string_view kind) {
    for (size_t i = 0; i < tips.size(); ++i) present[i] = present[i] || tips[i].kind == kind;
  };
  for (const ObstacleItem* o : level.gameObject().GetComponentsInChildren<ObstacleItem>())
    mark(ObstacleName(o->obstacleType));
  if (!level.gameObject().GetComponentsInChildren<Bomb>().empty()) mark(kBombTip.kind);
  std::string_view newest;
  for (size_t i = 0; i < tips.size(); ++i) {
    if (!present[i] || PlayerPrefs::GetInt(MetKey(tips[i].kind), 0) != 0) continue;
    PlayerPrefs::SetInt(MetKey(tips[i].kind), 1);
    newest = tips[i].kind;
  }
  if (!newest.empty()) PlayerPrefs::Save();
  return newest;
}

}  // namespace

std::string_view PlayHints::TipText(std::string_view kind) {
  for (const Tip& t : Tips()) {
    if (t.kind == kind) return t.text;
  }
  return {};
}

void PlayHints::Awake() { Instance = this; }

void PlayHints::LateUpdate() {
  GameManager* gm = GameManager::Instance.get();
  LevelConfig* level = gm ? gm->currentLevelConfig.get() : nullptr;
  if (!gm || !level || !FlickControl::mInstance || !engine::Input::Exists()) {
    HideAll(nullptr);
    return;
  }
  const bool hud = gm->gamePanel && gm->gamePanel->gameObject().activeInHierarchy();
  const bool playing = hud && (gm->mLevelStarting || gm->mGameState == E_GameState::RunGame);
  if (playing && level != level_.get()) StartLevel(*level);
  if (level != level_.get()) {
    HideAll(level);  // the menu over a level not started yet
    return;
  }
  const float dt = engine::Engine::time().deltaTime;
  const bool ballWaits =
      playing && (gm->mLevelStarting || gm->mCanShootBall) && level->fakeBall && level->fakeBall->activeInHierarchy();
  UpdateHand(*gm, *level, ballWaits, dt);
  UpdateTip(*level, playing, dt);
  const float scale = engine::UiSystem::Exists() ? engine::UiSystem::Get().canvasScale() : 1.0f;
  UpdateNudge(playing, BallOnScreen(*level), scale, dt);
}

void PlayHints::StartLevel(LevelConfig& level) {
  level_ = &level;
  teaching_ = GameManager::CurrentLevel() == 1 && PlayerPrefs::GetInt(kPullTaughtKey, 0) == 0;
  handShown_ = false;
  pressed_ = false;
  idle_ = 0.0f;
  ballsAtStart_ = level.GetLeftBallNum();
  nudgeClock_ = -1.0f;
  missesSeen_ = FlickControl::mInstance->m_missedPulls;
  tipClock_ = -1.0f;
  const std::string_view kind = MeetKindsOf(level);
  if (kind.empty() || !tip) return;
  tip->text = std::string(TipText(kind));
  tipClock_ = 0.0f;
}

void PlayHints::UpdateHand(const GameManager& gm, LevelConfig& level, bool ballWaits, float dt) {
  // A launch that fells a pin: the pull is learnt, for good.
  if (teaching_ && gm.mGameScore > 0) {
    teaching_ = false;
    PlayerPrefs::SetInt(kPullTaughtKey, 1);
    PlayerPrefs::Save();
  }
  const engine::Input& input = engine::Input::Get();
  const bool touching = input.GetPointerDown() || input.GetPointer() || input.GetPointerUp();
  idle_ = touching ? 0.0f : idle_ + dt;
  pressed_ = pressed_ || input.GetPointerDown();
  const bool show = teaching_ && ballWaits && !touching && (!pressed_ || idle_ >= kReturnAfter);
  if (!show) {
    if (handShown_) HideHand(&level);
    return;
  }
  if (!handShown_) {
    handShown_ = true;
    demoClock_ = pressed_ ? 0.0f : -kFirstShowDelay;
  }
  demoClock_ += dt;
  const float scale = engine::UiSystem::Exists() ? engine::UiSystem::Get().canvasScale() : 1.0f;
  PlayDemo(level, BallOnScreen(level), scale);
}

void PlayHints::PlayDemo(LevelConfig& level, glm::vec2 ball, float canvasScale) {
  if (demoClock_ < 0.0f) return;
  const float h = ScreenSize().y;
  // At the ball when the whole pull fits below it, else mid-screen above it, a little aside so
  // that the hand hides none of the dots.
  const float pull = kDemoPull * h;
  const bool atBall = ball.y - pull >= kHandRoom * h;
  const glm::vec2 press = atBall ? ball : glm::vec2(ball.x + kAside * canvasScale, std::max(ball.y, kMidScreen * h));
  const glm::vec2 end = press - glm::vec2(0.0f, pull);
  const float t = std::fmod(demoClock_, kLoop);
  const glm::vec2 lift(0.0f, kLift * canvasScale);

  glm::vec2 finger = press;
  float alpha = 1.0f, size = 1.0f;
  if (t < kPressAt) {
    const float k = Smooth((t) / kPressAt);
    finger = press + lift * (1.0f - k);
    alpha = Clamp01(t / kAppearEnd);
    size = 1.12f - 0.12f * k;
  } else if (t < kLetGoAt) {
    finger = glm::mix(press, end, Smooth((t - kPressAt) / (kPullEnd - kPressAt)));
  } else {
    const float k = Smooth((t - kLetGoAt) / (kGoneAt - kLetGoAt));
    finger = end + lift * k;
    alpha = 1.0f - k;
    size = 1.0f + 0.12f * k;
  }
  const bool holding = t >= kPressAt && t < kLetGoAt;
  if (RayPointLine* aim = level.rayPointLine.get()) {
    if (holding) {
      aim->DemoRayPoint(glm::vec3(press, 0.0f), glm::vec3(finger, 0.0f));
    } else if (dotsShown_) {
      aim->SetRayPointVisible(false);
    }
    dotsShown_ = holding;
  }
  if (hand) {
    Show(hand.get(), alpha > 0.0f);
    Place(*hand, finger / canvasScale);
    hand->alpha = alpha;
    hand->transform().SetLocalScale(glm::vec3(size, size, 1.0f));
  }
  if (touch) {
    const float k = (t - kPressAt) / kTouchSeconds;
    Show(touch.get(), k >= 0.0f && k < 1.0f);
    Place(*touch, press / canvasScale);
    touch->alpha = 0.9f * (1.0f - k);
    touch->transform().SetLocalScale(glm::vec3(0.4f + 0.6f * Smooth(k), 0.4f + 0.6f * Smooth(k), 1.0f));
  }
  if (caption) {
    Show(caption.get(), true);
    // Above the dots of the whole pull, wherever they end on this screen.
    float below = press.y;
    if (const RayPointLine* aim = level.rayPointLine.get()) {
      if (const auto far =
              ScreenPointOf(aim->FarthestDot(PullOf(glm::vec3(press, 0), glm::vec3(end, 0)).direction), ScreenSize())) {
        below = std::max(below, far->y);
      }
    }
    Place(*caption, glm::vec2(ScreenSize().x * 0.5f, below) / canvasScale + glm::vec2(0.0f, kCaptionAbove));
    caption->alpha = demoClock_ < kLoop ? Clamp01(demoClock_ / kAppearEnd) : 1.0f;
  }
}

void PlayHints::HideHand(LevelConfig* level) {
  handShown_ = false;
  Show(hand.get(), false);
  Show(touch.get(), false);
  Show(caption.get(), false);
  // A press of the player's own took the dots over this frame: they are the player's now.
  const FlickControl* flick = FlickControl::mInstance.get();
  if (dotsShown_ && level && level->rayPointLine && !(flick && flick->m_pressed))
    level->rayPointLine->SetRayPointVisible(false);
  dotsShown_ = false;
}

void PlayHints::UpdateTip(const LevelConfig& level, bool onScreen, float dt) {
  if (tipClock_ < 0.0f || !tip) {
    Show(tip.get(), false);
    return;
  }
  // The level's first launch: the tip fades now.
  if (level.GetLeftBallNum() < ballsAtStart_ && tipClock_ < kTipHold) tipClock_ = kTipHold;
  tipClock_ += dt;
  if (tipClock_ >= kTipHold + kTipFadeOut) {
    tipClock_ = -1.0f;
    Show(tip.get(), false);
    return;
  }
  Show(tip.get(), onScreen);
  tip->alpha = Clamp01(tipClock_ / kTipFadeIn) * Clamp01((kTipHold + kTipFadeOut - tipClock_) / kTipFadeOut);
}

void PlayHints::UpdateNudge(bool onScreen, glm::vec2 ball, float canvasScale, float dt) {
  const FlickControl& flick = *FlickControl::mInstance;
  if (flick.m_missedPulls != missesSeen_ && onScreen && nudge) {
    nudgeClock_ = 0.0f;
    nudge->text = flick.m_lastMissUpward ? "Pull down to launch" : "Pull further";
  }
  missesSeen_ = flick.m_missedPulls;
  if (nudgeClock_ < 0.0f || !nudge) {
    Show(nudge.get(), false);
    return;
  }
  nudgeClock_ += dt;
  if (nudgeClock_ >= kNudgeSeconds || !onScreen) {
    nudgeClock_ = -1.0f;
    Show(nudge.get(), false);
    return;
  }
  Show(nudge.get(), true);
  Place(*nudge, ball / canvasScale + glm::vec2(0.0f, kNudgeAbove));
  const float pop = 0.7f + 0.3f * EaseOutBack(nudgeClock_ / 0.2f);
  nudge->transform().SetLocalScale(glm::vec3(pop, pop, 1.0f));
  nudge->alpha = Clamp01((kNudgeSeconds - nudgeClock_) / 0.3f);
}

void PlayHints::HideAll(LevelConfig* level) {
  if (handShown_) HideHand(level);
  Show(hand.get(), false);
  Show(touch.get(), false);
  Show(caption.get(), false);
  Show(tip.get(), false);
  Show(nudge.get(), false);
}

std::string PlayHints::ShownText() const {
  for (const engine::Label* label : {nudge.get(), tip.get(), caption.get()}) {
    if (Shown(label)) return label->text;
  }
  return "";
}

void RegisterPlayHints() {
  engine::TypeRegistry::Get()
      .Register<PlayHints>("PlayHints")
      .Field("hand", &PlayHints::hand)
      .Field("touch", &PlayHints::touch)
      .Field("caption", &PlayHints::caption)
      .Field("tip", &PlayHints::tip)
      .Field("nudge", &PlayHints::nudge);
}

}  // namespace pinflick
