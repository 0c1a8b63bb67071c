#include "engine/data/registry.h"
#include "engine/physics/physics.h"

namespace engine {

template <>
struct EnumNames<BounceCombine> {
  static constexpr std::array<std::string_view, 4> names = {"Average", "Minimum", "Multiply", "Maximum"};
};

namespace {

template <class C>
TypeBuilder<C> ColliderFields(TypeBuilder<C> b) {
  b.Field("center", &C::center)
      .Field("isTrigger", &C::isTrigger)
      .Field("friction", &C::friction)
      .Field("bounciness", &C::bounciness)
      .Field("bounceCombine", &C::bounceCombine)
      .Field("rollingFriction", &C::rollingFriction);
  return b;
}

}  // namespace

void RegisterPhysicsTypes() {
  auto& r = TypeRegistry::Get();
  r.Register<Rigidbody>("Rigidbody")
      .Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("continuous", &Rigidbody::continuous)
      .Field("centerOfMass", &Rigidbody::centerOfMass);
  ColliderFields(r.Register<BoxCollider>("BoxCollider")).Field("size", &BoxCollider::size);
  ColliderFields(r.Register<SphereCollider>("SphereCollider")).Field("radius", &SphereCollider::radius);
  ColliderFields(r.Register<CapsuleCollider>("CapsuleCollider")).Field("radius", &CapsuleCollider::radius).Field("height", &CapsuleCollider::height);
  ColliderFields(r.Register<CylinderCollider>("CylinderCollider")).Field("radius", &CylinderCollider::radius).Field("height", &CylinderCollider::height);
  ColliderFields(r.Register<ConvexCollider>("ConvexCollider")).Field("points", &ConvexCollider::points);
}

}  // namespace engine
