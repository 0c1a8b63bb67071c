// CameraManager: eases the game camera between the over-look (a high view of the whole level) and
// the front-look (behind the launch spot) while a level runs; elsewhere the camera stays put.
#pragma once

#include "engine/core/component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace pinflick {

class CameraManager : public engine::Component {
 public:
  // Half the lane's width with its gutters, in world units.
  static constexpr float kLaneHalfWidth = 6.0f;

  static inline engine::Ref<CameraManager> instance;

  engine::Ref<engine::GameObject> gameCamera;
  engine::Ref<engine::GameObject> overLookTrans;
  engine::Ref<engine::GameObject> frontLookTrans;
  glm::vec3 cameraPos{0.0f, 20.0f, 4.8f};
  glm::quat targetRotation{0.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 targetPosition{0.0f};
  float cameraInMenuSpeed = 8.0f;
  float cameraInGameSpeed = 8.0f;

  void Awake() override;
  void Start() override;
  void LateUpdate() override;

  // Widens the game camera just enough that everything `level` holds across the lane is in view
  // from the over-look, whatever the screen's shape (see engine::Camera::minHalfWidthTan).
  void FitLevelWidth(const engine::GameObject& level);
  void SwitchToOverLook(bool direct);
  void SwitchToFrontLook(bool direct);
  void Reset();
  void OnUpdateCameraInGame();
  void UpdateCameraInMenu();

 private:
  void SwitchTo(const engine::Ref<engine::GameObject>& view, bool direct);
  void Ease(float speed);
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
