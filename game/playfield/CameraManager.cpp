#include "game/playfield/CameraManager.h"

#include "game/core/GameManager.h"
#include "game/playfield/LevelConfig.h"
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

// How far a collider reaches above its centre, in its object's own units.
float HalfHeight(const engine::Collider& collider) {
  if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&collider)) return box->size.y * 0.5f;
  if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&collider)) return sphere->radius;
  if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&collider)) return capsule->height * 0.5f;
  if (const auto* cylinder = dynamic_cast<const engine::CylinderCollider*>(&collider)) return cylinder->height * 0.5f;
  return 0.5f;
}

// The highest point of each solid collider under `anchor`: the tops of the pins, or of the bombs.
void CollectTops(const engine::GameObject* anchor, std::vector<glm::vec3>& tops) {
  if (!anchor) return;
  for (const engine::Collider* collider : anchor->GetComponentsInChildren<engine::Collider>()) {
    if (collider->isTrigger) continue;
    const engine::Transform& t = collider->transform();
    tops.push_back(t.TransformPoint(collider->center) + glm::vec3(0, HalfHeight(*collider) * t.lossyScale().y, 0));
  }
}

// The angle (radians) below the horizontal at which `eye` sees `point`, looking down the lane
// (+z). Seen by a camera turned down by `pitch` (no turn sideways, no roll), the point lies
// tan(pitch - angle) above the middle of the picture, in the view's own units, wherever it is
// across the lane.
float AngleBelow(const glm::vec3& eye, const glm::vec3& point) { return std::atan2(eye.y - point.y, point.z - eye.z); }

// The pitch that shows a point seen `angle` below the horizontal at `height` (a fraction of the
// screen's height from its bottom) of a view of `halfHeightTan`.
float PitchShowing(float angle, float height, float halfHeightTan) {
  return angle - std::atan((1.0f - 2.0f * height) * halfHeightTan);
}

void TurnDown(engine::GameObject& view, float pitch) {
  view.transform().SetRotation(glm::angleAxis(pitch, glm::vec3(1, 0, 0)));
}

// The tops of the level's pins and bombs.
std::vector<glm::vec3> TopsOf(const LevelConfig& level) {
  std::vector<glm::vec3> tops;
  CollectTops(level.bowlingAnchor.get(), tops);
  CollectTops(level.bombAnchor.get(), tops);
  return tops;
}

std::vector<float> AnglesBelow(const glm::vec3& eye, const std::vector<glm::vec3>& points) {
  std::vector<float> angles;
  for (const glm::vec3& p : points) angles.push_back(AngleBelow(eye, p));
  return angles;
}

// How high (a fraction of the screen's height from its bottom) the highest of the points seen at
// `angles` below the horizontal shows in a view turned down by `pitch`, of `halfHeightTan`.
float HighestShown(const std::vector<float>& angles, float pitch, float halfHeightTan) {
  float highest = 0.0f;
  for (float a : angles) highest = std::max(highest, 0.5f + 0.5f * std::tan(pitch - a) / halfHeightTan);
  return highest;
}

}  // namespace

void CameraManager::FrameLevel(const LevelConfig& level) {
  engine::Camera* camera = gameCamera ? gameCamera->GetComponent<engine::Camera>() : nullptr;
  if (!camera) return;
  AimOverLook(level, *camera);
  FitLevelWidth(level.gameObject(), *camera);
  AimMenuLook(level, *camera);
}

void CameraManager::AimOverLook(const LevelConfig& level, engine::Camera& camera) {
  camera.minHalfHeightTan = 0.0f;
  if (!overLookTrans || !(overLookSpotHeight < 0.5f) || !(overLookTopHeight > 0.5f)) return;
  const glm::vec3 eye = overLookTrans->transform().position();
  const float spot = AngleBelow(eye, level.LaunchSpot());
  const std::vector<float> topAngles = AnglesBelow(eye, TopsOf(level));
  // Turned down by `pitch`, with the launch spot at its height, the view is this tall.
  auto halfHeightAt = [&](float pitch) { return std::tan(spot - pitch) / (1.0f - 2.0f * overLookSpotHeight); };
  auto topsFit = [&](float pitch) { return HighestShown(topAngles, pitch, halfHeightAt(pitch)) <= overLookTopHeight; };
  // The view as composed, turned to put the launch spot in its place; if the tops then stand too
  // high, the view turns up the lane and widens, the launch spot kept in its place, until they fit.
  const float composed = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
  float pitch = PitchShowing(spot, overLookSpotHeight, composed);
  if (!topsFit(pitch)) {
    // Turned up to the highest top, every top is at or below the middle.
    float fits = std::max(*std::min_element(topAngles.begin(), topAngles.end()), spot - glm::radians(80.0f));
    float tooHigh = pitch;
    for (int i = 0; i < 40; ++i) {
      const float mid = 0.5f * (fits + tooHigh);
      (topsFit(mid) ? fits : tooHigh) = mid;
    }
    pitch = fits;
    camera.minHalfHeightTan = halfHeightAt(pitch);
  }
  TurnDown(*overLookTrans, pitch);
}

void CameraManager::FitLevelWidth(const engine::GameObject& level, engine::Camera& camera) {
  camera.minHalfWidthTan = 0.0f;
  if (!overLookTrans) return;
  std::vector<glm::vec3> points;
  CollectWidthPoints(level, points);
  const engine::Transform& view = overLookTrans->transform();
  const glm::vec3 eye = view.position(), forward = view.forward(), right = view.right();
  float need = 0.0f;
  for (glm::vec3 p : points) {
    // Nothing beyond the lane's border needs to be seen.
    p.x = std::clamp(p.x, -kLaneHalfWidth, kLaneHalfWidth);
    const float depth = glm::dot(p - eye, forward);
    if (depth > camera.nearClip) need = std::max(need, std::abs(glm::dot(p - eye, right)) / depth);
  }
  camera.minHalfWidthTan = need > 0.0f ? need * 1.04f : 0.0f;
}

void CameraManager::AimMenuLook(const LevelConfig& level, const engine::Camera& camera) {
  if (!menuLookTrans || !(camera.fitAspect > 0.0f)) return;
  engine::Transform& view = menuLookTrans->transform();
  if (!menuLookHome_) menuLookHome_ = view.position();
  const float halfHeight = std::tan(glm::radians(camera.VerticalFieldOfView(camera.fitAspect)) * 0.5f);
  const glm::vec3 spot = level.LaunchSpot();
  const std::vector<glm::vec3> tops = TopsOf(level);
  const glm::vec3 away = *menuLookHome_ - spot;
  const float nearest = glm::length(away);
  if (!(nearest > 0.0f)) return;
  // From `distance` away, turned to show the launch spot in its place: the pitch, and whether the
  // pins and bombs stay low enough.
  auto eyeAt = [&](float distance) { return spot + away * (distance / nearest); };
  auto pitchAt = [&](float distance) {
    return PitchShowing(AngleBelow(eyeAt(distance), spot), menuSpotHeight, halfHeight);
  };
  auto topsFit = [&](float distance) {
    return HighestShown(AnglesBelow(eyeAt(distance), tops), pitchAt(distance), halfHeight) <= menuTopHeight;
  };
  float distance = nearest;
  if (!topsFit(distance)) {
    float tooNear = nearest, fits = 4.0f * nearest;
    for (int i = 0; i < 30; ++i) {
      const float mid = 0.5f * (tooNear + fits);
      (topsFit(mid) ? fits : tooNear) = mid;
    }
    distance = fits;
  }
  view.SetPosition(eyeAt(distance));
  TurnDown(*menuLookTrans, pitchAt(distance));
}

void CameraManager::SwitchToOverLook(bool direct) { SwitchTo(overLookTrans, direct); }

void CameraManager::SwitchToFrontLook(bool direct) { SwitchTo(frontLookTrans, direct); }

void CameraManager::SwitchToMenuLook(bool direct) { SwitchTo(menuLookTrans, direct); }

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
      .Field("frontLookTrans", &CameraManager::frontLookTrans)
      .Field("menuLookTrans", &CameraManager::menuLookTrans)
      .Field("overLookSpotHeight", &CameraManager::overLookSpotHeight)
      .Field("overLookTopHeight", &CameraManager::overLookTopHeight)
      .Field("menuSpotHeight", &CameraManager::menuSpotHeight)
      .Field("menuTopHeight", &CameraManager::menuTopHeight);
}

}  // namespace pinflick
