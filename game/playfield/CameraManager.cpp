#include "game/playfield/CameraManager.h"

#include "game/core/GameManager.h"
#include "engine/core/engine.h"
#include "engine/data/registry.h"

#include <algorithm>

namespace pinflick {

void CameraManager::Start() {
  instance = this;
  targetPosition = cameraPos;
}

void CameraManager::LateUpdate() {
  if (GameManager::Instance && GameManager::Instance->mGameState == E_GameState::RunGame) OnUpdateCameraInGame();
}

void CameraManager::SwitchTo(const engine::Ref<engine::GameObject>& view, bool direct) {
  if (!view) return;
  targetPosition = view->transform().position();
  targetRotation = view->transform().rotation();
  if (direct && gameCamera) gameCamera->transform().SetPositionAndRotation(targetPosition, targetRotation);
}

void CameraManager::SwitchToOverLook(bool direct) { SwitchTo(overLookTrans, direct); }

void CameraManager::SwitchToFrontLook(bool direct) { SwitchTo(frontLookTrans, direct); }

void CameraManager::Reset() {
  if (!frontLookTrans) return;
  targetPosition = frontLookTrans->transform().position();
  targetRotation = frontLookTrans->transform().rotation();
}

void CameraManager::Ease(float speed) {
  if (!gameCamera) return;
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
