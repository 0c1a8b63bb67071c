/*
 * Moves the game camera between authored views and lets a second component follow the ball. In
 * CameraManager the switch methods set a target position and rotation, and Ease closes the gap a
 * share at a time, called from LateUpdate while the game is in RunGame. FitLevelWidth works apart
 * from this: it measures a level's solid colliders from the overlook view and sets how wide the
 * camera must see. FollowCamera tracks the ball along z in lerpTowardsBallTransform.
 */
#include "game/playfield/CameraManager.h"

#include "game/core/GameManager.h"
#include "engine/core/engine.h"
#include "engine/data/registry.h"
#include "engine/physics/physics.h"
#include "engine/render/render_types.h"

#include <algorithm>
#include <vector>

namespace pinflick {

void CameraManager::Awake() { instance = this; }

void CameraManager::Start() { targetPosition = cameraPos; }

void CameraManager::LateUpdate() {
  if (GameManager::Instance && GameManager::Instance->mGameState == E_GameState::RunGame) OnUpdateCameraInGame();
}

// An empty view leaves the present target in force. A direct switch also writes the target pose to
// the camera, so later easing has no gap left to close.
void CameraManager::SwitchTo(const engine::Ref<engine::GameObject>& view, bool direct) {
  if (!view) return;
  targetPosition = view->transform().position();
  targetRotation = view->transform().rotation();
  if (direct && gameCamera) gameCamera->transform().SetPositionAndRotation(targetPosition, targetRotation);
}

namespace {

// Points that bound the solid things of a level across the lane: the corners of each box
// collider, and each other collider's centre widened by its object's scale. Triggers (the zones
// that catch a spent ball, wider than the lane) do not count.
void CollectWidthPoints(const engine::GameObject& object, std::vector<glm::vec3>& points) {
  for (const engine::Collider* collider : object.GetComponentsInChildren<engine::Collider>()) {
    if (collider->isTrigger) continue;
    const engine::Transform& t = collider->transform();
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(collider)) {
      for (int corner = 0; corner < 8; ++corner) {
        // The three bits of `corner` choose the sign on each axis: 5 is binary 101 and gives (0.5,
        // -0.5, 0.5), half the box's size from its centre.
        const glm::vec3 sign((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f);
        points.push_back(t.TransformPoint(box->center + box->size * sign));
      }
    } else {
      const glm::vec3 centre = t.TransformPoint(collider->center);
      // The larger of the x and z scales, but at least 0.5, counts as the reach to each side.
      const float reach = std::max({t.lossyScale().x, t.lossyScale().z, 0.5f});
      points.push_back(centre - glm::vec3(reach, 0, 0));
      points.push_back(centre + glm::vec3(reach, 0, 0));
    }
  }
}

}  // namespace

void CameraManager::FitLevelWidth(const engine::GameObject& level) {
  engine::Camera* camera = gameCamera ? gameCamera->GetComponent<engine::Camera>() : nullptr;
  if (!camera || !overLookTrans) return;
  std::vector<glm::vec3> points;
  CollectWidthPoints(level, points);
  const engine::Transform& view = overLookTrans->transform();
  // Measured from the overlook pose rather than from the camera, which may still be easing from
  // another view.
  const glm::vec3 eye = view.position(), forward = view.forward(), right = view.right();
  float need = 0.0f;
  for (glm::vec3 p : points) {
    // Nothing beyond the lane's border needs to be seen.
    p.x = std::clamp(p.x, -kLaneHalfWidth, kLaneHalfWidth);
    const float depth = glm::dot(p - eye, forward);
    // Sideways offset over depth is the tangent of the half angle needed to see the point: 3 units
    // aside at depth 10 gives 0.3. Points no deeper than the near plane are skipped.
    if (depth > camera->nearClip) need = std::max(need, std::abs(glm::dot(p - eye, right)) / depth);
  }
  // Adds a margin of 4 %, so 0.3 becomes 0.312. When no point counted, 0 replaces the value an
  // earlier level may have left.
  camera->minHalfWidthTan = need > 0.0f ? need * 1.04f : 0.0f;
}

void CameraManager::SwitchToOverLook(bool direct) { SwitchTo(overLookTrans, direct); }

void CameraManager::SwitchToFrontLook(bool direct) { SwitchTo(frontLookTrans, direct); }

// Makes the front view the target without moving the camera, as SwitchToFrontLook(false) does.
void CameraManager::Reset() {
  if (!frontLookTrans) return;
  targetPosition = frontLookTrans->transform().position();
  targetRotation = frontLookTrans->transform().rotation();
}

void CameraManager::Ease(float speed) {
  if (!gameCamera) return;
  // The share of the remaining gap to close this frame: a speed of 5 at 0.02 s gives 0.1. The
  // clamp makes a long frame land on the target instead of passing it.
  const float k = std::clamp(engine::Engine::time().deltaTime * speed, 0.0f, 1.0f);
  engine::Transform& cam = gameCamera->transform();
  cameraPos = glm::mix(cam.position(), targetPosition, k);
  cam.SetPosition(cameraPos);
  // Before the first switch the target rotation is all zeros, which is no rotation at all: the
  // camera then keeps its own.
  if (glm::dot(targetRotation, targetRotation) > 0.0f) cam.SetRotation(glm::slerp(cam.rotation(), targetRotation, k));
}

void CameraManager::OnUpdateCameraInGame() { Ease(cameraInGameSpeed); }

void CameraManager::UpdateCameraInMenu() { Ease(cameraInMenuSpeed); }

void FollowCamera::Start() {
  initpos = transform().position();
  engine::GameObject* gm = scene().Find("GameManager");
  gamemgrscript = gm ? gm->GetComponent<GameManager>() : nullptr;
}

void FollowCamera::onSetActiveBall(engine::GameObject* ball) {
  m_ballTransform = ball;
  isfollowing = true;
  timePadding = 0;
}

void FollowCamera::lerpTowardsBallTransform() {
  if (!m_ballTransform) return;
  // The start z is applied last, so it wins should maxZ lie below it. With a start of -10 and a
  // maxZ of 20, a ball at 30 gives 20 and one at -15 gives -10.
  const float z = std::max(std::min(m_ballTransform->transform().position().z, maxZ), initpos.z);
  const float k = std::clamp(engine::Engine::time().deltaTime * lerpTime, 0.0f, 1.0f);
  transform().SetPosition(glm::mix(transform().position(), glm::vec3(0, 0, z), k));
}

void FollowCamera::resetCamPos() {
  isfollowing = false;
  StartRoutine(Delaysome());
}

void FollowCamera::Waitsometimes() { StartRoutine(Delaysome()); }

engine::Routine FollowCamera::Delaysome() { co_await engine::WaitForSeconds(0.7); }

void RegisterCameraManager() {
  engine::TypeRegistry::Get()
      .Register<FollowCamera>("FollowCamera")
      .Field("maxZ", &FollowCamera::maxZ)
      .Field("lerpTime", &FollowCamera::lerpTime)
      .Field("Gamemanager", &FollowCamera::Gamemanager);
  engine::TypeRegistry::Get()
      .Register<CameraManager>("CameraManager")
      .Field("gameCamera", &CameraManager::gameCamera)
      .Field("overLookTrans", &CameraManager::overLookTrans)
      .Field("frontLookTrans", &CameraManager::frontLookTrans);
}

}  // namespace pinflick
