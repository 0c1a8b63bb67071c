// CameraManager: eases the game camera between the over-look (a high view of the whole level) and
// the front-look (behind the launch spot) while a level runs; elsewhere the camera stays put, but
// for the menu's own view of the level, which the menu asks for whenever it shows.
#pragma once

#include "engine/core/component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <optional>

namespace engine {
class Camera;
}  // namespace engine

namespace pinflick {

class LevelConfig;

class CameraManager : public engine::Component {
 public:
  // Half the lane's width with its gutters, in world units.
  static constexpr float kLaneHalfWidth = 6.0f;

  static inline engine::Ref<CameraManager> instance;

  engine::Ref<engine::GameObject> gameCamera;
  engine::Ref<engine::GameObject> overLookTrans;
  engine::Ref<engine::GameObject> frontLookTrans;
  engine::Ref<engine::GameObject> menuLookTrans;
  glm::vec3 cameraPos{0.0f, 20.0f, 4.8f};
  glm::quat targetRotation{0.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 targetPosition{0.0f};
  float cameraInMenuSpeed = 8.0f;
  float cameraInGameSpeed = 8.0f;
  // Where the framing puts things, as fractions of the screen's height from its bottom on the
  // shape the camera is composed for (its fitAspect; wider screens see the same height, narrower
  // ones more above and below). The over-look shows the launch spot at `overLookSpotHeight`, high
  // enough that a pull from the ball to the screen's bottom edge is a full one, and the tops of the
  // pins and bombs no higher than `overLookTopHeight`, below the HUD; the menu's view shows the
  // launch spot at `menuSpotHeight`, above the menu's buttons, and the pins and bombs no higher
  // than `menuTopHeight`, below its title.
  float overLookSpotHeight = 0.28f;
  float overLookTopHeight = 0.88f;
  float menuSpotHeight = 0.4f;
  float menuTopHeight = 0.75f;

  void Awake() override;
  void Start() override;
  void LateUpdate() override;

  // Frames `level` for every screen shape. The over-look keeps its place (the level tool checks
  // which pins the walls hide from there) and turns, down or up the lane, to show the launch spot
  // at `overLookSpotHeight`; the camera's view widens just enough that the pins and bombs stay
  // below `overLookTopHeight` and that everything the level holds across the lane is in view (see
  // engine::Camera::minHalfHeightTan and minHalfWidthTan). The menu's view, through the same lens,
  // turns to show the launch spot at `menuSpotHeight`, and backs away from it (along the line from
  // the launch spot to where the scene puts the view) as far as the pins and bombs need to stay
  // below `menuTopHeight`.
  void FrameLevel(const LevelConfig& level);
  void SwitchToOverLook(bool direct);
  void SwitchToFrontLook(bool direct);
  void SwitchToMenuLook(bool direct);
  void Reset();
  void OnUpdateCameraInGame();
  void UpdateCameraInMenu();

 private:
  void SwitchTo(const engine::Ref<engine::GameObject>& view, bool direct);
  void AimOverLook(const LevelConfig& level, engine::Camera& camera);
  void FitLevelWidth(const engine::GameObject& level, engine::Camera& camera);
  void AimMenuLook(const LevelConfig& level, const engine::Camera& camera);
  void Ease(float speed);

  std::optional<glm::vec3> menuLookHome_;  // where the scene put the menu's view
};

// FollowCamera: can ease a camera along the lane after a launched ball, between where it starts
// and a far limit. During play it only records where it starts; nothing sets it a ball yet.
class FollowCamera : public engine::Component {
 public:
  engine::Ref<engine::GameObject> m_ballTransform;
  float maxZ = 15.0f;     // far limit of the camera's z (world units)
  float lerpTime = 5.0f;  // easing rate, per second
  glm::vec3 initpos{0.0f};
  engine::Ref<engine::GameObject> Gamemanager;
  engine::Ref<class GameManager> gamemgrscript;
  bool isfollowing = false;
  float timePadding = 0;

  void Start() override;
  void onSetActiveBall(engine::GameObject* ball);
  void lerpTowardsBallTransform();
  void resetCamPos();
  void Waitsometimes();
  engine::Routine Delaysome();
};

void RegisterCameraManager();

}  // namespace pinflick
