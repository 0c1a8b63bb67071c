/*
 * Moves objects a little each frame, in one of two ways: back and forth along an axis, or by a
 * steady drift and spin. Start must run before Update in both classes, as it records the position
 * or the clock reading that later frames work from. The specialisations at the top describe
 * Rotate's nested types to the engine, so that RegisterMovers can register fields of those types.
 */
#include "game/playfield/MoveXY.h"

#include "engine/core/engine.h"
#include "engine/data/registry.h"
#include "game/playfield/Slide.h"

namespace engine {
// The names stand in the order of the enum's values, 0 then 1, and must change together with them.
template <>
struct EnumNames<pinflick::Rotate::Space> {
  static constexpr std::array<std::string_view, 2> names = {"Self", "World"};
};
template <>
struct RecordFields<pinflick::Rotate::Vector3andSpace> {
  static void Describe(RecordBuilder<pinflick::Rotate::Vector3andSpace>& b) {
    b.Field("value", &pinflick::Rotate::Vector3andSpace::value)
        .Field("space", &pinflick::Rotate::Vector3andSpace::space);
  }
};
}  // namespace engine

namespace pinflick {

void MoveXY::Start() {
  initPos = transform().position();
  initMoveDir = true;
}

void MoveXY::Update() {
  Slide(transform(), isMoveX, moveSpeed, moveLengthAbs, initPos, initMoveDir, engine::Engine::time().deltaTime);
}

void Rotate::Start() { lastRealTime = static_cast<float>(engine::Engine::time().realtimeSinceStartup); }

void Rotate::Update() {
  const engine::Time& time = engine::Engine::time();
  float dt = time.deltaTime;
  // Real time runs on when game time is slowed or stopped, so the motion then keeps its pace.
  if (ignoreTimescale) {
    dt = static_cast<float>(time.realtimeSinceStartup) - lastRealTime;
    lastRealTime = static_cast<float>(time.realtimeSinceStartup);
  }
  engine::Transform& t = transform();
  const glm::vec3 move = moveUnitsPerSecond.value * dt;
  // For Self, the step is turned into the object's axes by the rotation it had before this frame's
  // turn.
  t.SetPosition(t.position() + (moveUnitsPerSecond.space == Space::Self ? t.rotation() * move : move));
  // At 90 degrees per second, a frame of 0.02 s turns 1.8 degrees, about 0.0314 radians.
  const glm::vec3 r = glm::radians(rotateDegreesPerSecond.value * dt);
  // Read from the right: the turn about z applies first, then x, then y.
  const glm::quat turn = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  t.SetRotation(rotateDegreesPerSecond.space == Space::Self ? t.rotation() * turn : turn * t.rotation());
}

void RegisterMovers() {
  auto& r = engine::TypeRegistry::Get();
  r.Register<MoveXY>("MoveXY")
      .Field("isMoveX", &MoveXY::isMoveX)
      .Field("moveSpeed", &MoveXY::moveSpeed)
      .Field("moveLengthAbs", &MoveXY::moveLengthAbs);
  r.Register<Rotate>("Rotate")
      .Field("moveUnitsPerSecond", &Rotate::moveUnitsPerSecond)
      .Field("rotateDegreesPerSecond", &Rotate::rotateDegreesPerSecond)
      .Field("ignoreTimescale", &Rotate::ignoreTimescale);
}

}  // namespace pinflick
