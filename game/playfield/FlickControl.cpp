/*
 * Follows the pointer from press to release and turns a long enough pull into one launch.
 * `mCanShootBall` is the gate: a launch closes it, and ShowFakeBall() ends the turn by clearing
 * the fallen pins and the ball and, unless the level is over, opens it again. A pull let go while
 * the level is still starting is kept and launched once the gate opens. The ends of the drag stay
 * in screen pixels until PullOf() turns them into a direction.
 */
#include "game/playfield/FlickControl.h"

#include "game/core/DelayActoin.h"
#include "game/core/GameManager.h"
#include "engine/data/registry.h"
#include "game/playfield/BowlingBall.h"
#include "game/playfield/LevelConfig.h"
#include "game/core/TemplateManager.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/playfield/RayPointLine.h"
#include "game/playfield/SoundManager.h"

#include <cmath>

namespace pinflick {

namespace {
// PullOf() limits the direction to 0.5 across and 0.25 along the lane, so the force reaches at
// most 75000 and 37500 on those axes.
constexpr float kLaunchForce = 150000.0f;
}  // namespace

Pull PullOf(const glm::vec3& start, const glm::vec3& end) {
  const engine::Input& input = engine::Input::Get();
  const float w = static_cast<float>(input.screenWidth());
  const float h = static_cast<float>(input.screenHeight());
  auto clamp = [](float v, float limit) { return std::abs(v) > limit ? (v > 0 ? limit : -limit) : v; };
  Pull p;
  p.vHangX = clamp(start.x - end.x, w * 0.5f);
  // Start minus end sends the ball against the drag. On a screen 2000 high, a pull of 800 down is
  // cut to 500, giving a z of 0.25; one of 300 gives 0.15.
  p.vHangZ = clamp(start.y - end.y, h * 0.25f);
  p.direction = glm::vec3(p.vHangX / w, 0.0f, p.vHangZ / h);
  return p;
}

void FlickControl::Awake() { mInstance = this; }

void FlickControl::Update() {
  if (Watching()) {
    HandleNonMobileInput();
  } else {
    // Dropping the press here keeps a drag begun before play stopped from becoming a launch when
    // it resumes.
    m_pressed = false;
    m_heldShot = false;
  }
}

bool FlickControl::Watching() const {
  const GameManager* gm = GameManager::Instance.get();
  if (!gm || !gm->currentLevelConfig) return false;
  return gm->mGameState == E_GameState::RunGame || (gm->mGameState == E_GameState::ReadyGame && gm->mLevelStarting);
}

// The press is followed whether or not the gate is open, so that a pull begun a moment before it
// opens (the player who pulls as soon as Play is pressed, or just as the next ball appears) is the
// pull the player made, and never one measured from an old press.
void FlickControl::HandleNonMobileInput() {
  // Watching() has already made sure of the manager and its level, so neither is tested here.
  GameManager* gm = GameManager::Instance.get();
  const bool open = gm->mCanShootBall && gm->mGameState == E_GameState::RunGame;
  if (m_heldShot && open) {
    m_heldShot = false;
    // The stored ends still belong to the held pull, because a new pull clears `m_heldShot` as it
    // begins.
    Shoot(m_touchStart, m_touchEnd);
    gm->mCanShootBall = false;
    return;
  }
  const engine::Input& input = engine::Input::Get();
  RayPointLine* aim = gm->currentLevelConfig->rayPointLine.get();
  // A press the interface took (a button of the HUD) is never a pull.
  if (input.GetPointerDown() && input.pointerClaimed()) {
    m_pressed = false;
    return;
  }
  if (input.GetPointerDown()) {
    m_touchStart = input.pressPosition();
    m_couldbeswipe = true;
    m_pressed = true;
    m_heldShot = false;  // the newest pull is the one that counts
  }
  if (!m_pressed) return;
  // The dots show only while there is a ball on the launch spot to aim.
  const bool aiming = open || gm->mLevelStarting;
  if (input.GetPointer() || input.GetPointerDown()) {
    const glm::vec3 p = input.pointerPosition();
    if (p.y - m_touchStart.y > comfortZone) {
      m_couldbeswipe = false;
    } else if (p != m_touchStart) {
      m_couldbeswipe = true;
    }
    if (aim) aim->UpdateRayPoint(m_touchStart, p, m_couldbeswipe && aiming);
  }
  if (input.GetPointerUp()) {
    if (m_couldbeswipe) {
      m_touchEnd = input.pointerPosition();
      if (open) {
        HandleSwipe();
      } else if (gm->mLevelStarting && Launches(m_touchStart, m_touchEnd)) {
        m_heldShot = true;
      }
    }
    // A tap or an upward drag counts as a miss only while a ball waits to be aimed; a release at
    // another time is not counted.
    if (aiming && !(m_couldbeswipe && Launches(m_touchStart, m_touchEnd))) {
      ++m_missedPulls;
      m_lastMissUpward = !m_couldbeswipe;
    }
    if (aim) aim->SetRayPointVisible(false);
    m_pressed = false;
  }
}

bool FlickControl::Launches(const glm::vec3& start, const glm::vec3& end) const {
  const float h = static_cast<float>(engine::Input::Get().screenHeight());
  // On a screen 1000 high with a `comfortZone` of 0.1, 100 pixels fall short and 101 launch.
  return std::abs(end.y - start.y) / h > comfortZone;
}

void FlickControl::HandleSwipe() {
  GameManager* gm = GameManager::Instance.get();
  if (!gm || gm->mGameState != E_GameState::RunGame) return;
  if (Launches(m_touchStart, m_touchEnd) && gm->mCanShootBall) {
    Shoot(m_touchStart, m_touchEnd);
    gm->mCanShootBall = false;
  }
}

void FlickControl::Shoot(const glm::vec3& vstart, const glm::vec3& vend) {
  GameManager* gm = GameManager::Instance.get();
  LevelConfig* level = gm->currentLevelConfig.get();
  // Though hidden, the placeholder still gives its position to the real ball below, before the
  // force is applied.
  if (level->fakeBall) level->fakeBall->SetActive(false);
  const Pull pull = PullOf(vstart, vend);
  vHangX = pull.vHangX;
  vHangZ = pull.vHangZ;
  forcevex = pull.direction;
  BowlingBall* ball = TemplateManager::instance->GetPlayerObj(GameManager::CurrentCharId());
  shootObjInstance = ball;
  if (ball) {
    if (level->fakeBall) ball->transform().SetPosition(level->fakeBall->transform().position());
    if (auto* body = ball->gameObject().GetComponent<engine::Rigidbody>()) body->AddForce(forcevex * kLaunchForce);
  }
  if (SoundManager::Instance) SoundManager::Instance->PlayRandom(SoundManager::Instance->fireBall, 1.0f);
  gm->ReduceBallNum();
}

void FlickControl::ShowFakeBall() {
  GameManager* gm = GameManager::Instance.get();
  if (gm && gm->currentLevelConfig) gm->currentLevelConfig->DestoryIsDownBowling();
  if (shootObjInstance) shootObjInstance->DestroySelf();
  StartRoutine(DelayActoin(0.2f, [] {
    // Within 0.2 s the level may have been left or replaced, so both are looked up afresh. Pins
    // that went down in the meantime are cleared before the game-over check.
    GameManager* g = GameManager::Instance.get();
    if (!g || !g->currentLevelConfig) return;
    g->currentLevelConfig->DestoryIsDownBowling();
    if (!g->CheckIfGameOver()) {
      if (g->currentLevelConfig->fakeBall) g->currentLevelConfig->fakeBall->SetActive(true);
      g->mCanShootBall = true;
    }
  }));
}

void FlickControl::DestoryShootObj() {
  if (shootObjInstance) shootObjInstance->DestroySelf();
}

engine::Routine FlickControl::DelayActoin(float dtime, std::function<void()> callback) {
  // The qualifier picks the free function; without it this method would call itself.
  return pinflick::DelayActoin(dtime, std::move(callback));
}

void RegisterFlickControl() {
  engine::TypeRegistry::Get().Register<FlickControl>("FlickControl").Field("comfortZone", &FlickControl::comfortZone);
}

}  // namespace pinflick
