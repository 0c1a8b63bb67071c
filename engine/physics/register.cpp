/*
 * Gives the type registry each physics component's name, its fields as member pointers and a check
 * of its values. RegisterPhysicsTypes drives it all, passing each collider's builder through
 * ColliderFields for the shared fields before the shape's own are added. The checks report through
 * the ValueContext, naming the field at fault. The convex hull has the longest one, as its points
 * must also enclose a volume.
 */
#include "engine/data/registry.h"
#include "engine/physics/physics.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

template <>
struct EnumNames<BounceCombine> {
  static constexpr std::array<std::string_view, 4> names = {"Average", "Minimum", "Multiply", "Maximum"};
};

namespace {

// Takes the builder and hands it back, so each collider gets the shared fields first and then
// chains its own fields and check onto the result. As a template it needs C to have all six
// members under these names.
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

// Sizes a shape is made from: a zero, negative or missing extent gives Bullet a shape it cannot
// collide with (a hull of no points crashes its continuous collision outright).
void RequirePositive(float value, const char* field, const ValueContext& ctx) {
  // The test is negated so that NaN, for which value > 0 is false, fails along with 0 and
  // negatives.
  if (!(value > 0)) ctx.Fail(field, "must be above 0, found " + std::to_string(value));
}

void RequirePositive(const glm::vec3& value, const char* field, const ValueContext& ctx) {
  if (!(value.x > 0 && value.y > 0 && value.z > 0)) ctx.Fail(field, "must be above 0 on every axis");
}

// Whether the points span a volume: the farthest point from the first, then from that line, then
// from that plane, must each stand clear of the ones before.
bool SpansVolume(const std::vector<glm::vec3>& points) {
  constexpr float kClear = 1e-4f;  // m
  // Reads the first point unconditionally, so the list must not be empty; CheckHull tests the
  // count before calling.
  const glm::vec3 a = points[0];
  glm::vec3 b = a;
  for (const auto& p : points) {
    if (glm::distance(p, a) > glm::distance(b, a)) b = p;
  }
  // Stops points that all coincide before b - a is normalized, as a zero vector has no direction.
  if (glm::distance(b, a) < kClear) return false;
  const glm::vec3 ab = glm::normalize(b - a);
  glm::vec3 c = a;
  float lineGap = 0;
  for (const auto& p : points) {
    // ab has unit length, so the length of the cross product is the distance of p from the line
    // through a and b.
    const float gap = glm::length(glm::cross(p - a, ab));
    if (gap > lineGap) lineGap = gap, c = p;
  }
  // Points on one line define no plane, and the cross product below would be zero.
  if (lineGap < kClear) return false;
  const glm::vec3 normal = glm::normalize(glm::cross(b - a, c - a));
  for (const auto& p : points) {
    // For (0,0,0), (1,0,0), (0,1,0) and (0,0,1), b is (1,0,0), c is (0,1,0) and the normal
    // (0,0,1), so the last point stands 1 clear and the answer is true. Were it (1,1,0), every
    // distance would be 0. The sign is dropped because either side of the plane counts.
    if (std::abs(glm::dot(p - a, normal)) >= kClear) return true;
  }
  return false;
}

void CheckHull(const ConvexCollider& c, const ValueContext& ctx) {
  if (c.points.size() < 4)
    ctx.Fail("points", "a convex hull needs at least 4 points, found " + std::to_string(c.points.size()));
  if (c.points.size() > ConvexCollider::kMaxPoints) {
    ctx.Fail("points", "a convex hull takes at most " + std::to_string(ConvexCollider::kMaxPoints) + " points, found " +
                           std::to_string(c.points.size()));
  }
  if (!SpansVolume(c.points)) ctx.Fail("points", "the points lie in one plane: a convex hull needs a volume");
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
      .Field("centerOfMass", &Rigidbody::centerOfMass)
      .CheckValues([](const Rigidbody& b, const ValueContext& ctx) { RequirePositive(b.mass, "mass", ctx); });
  ColliderFields(r.Register<BoxCollider>("BoxCollider"))
      .Field("size", &BoxCollider::size)
      .CheckValues([](const BoxCollider& c, const ValueContext& ctx) { RequirePositive(c.size, "size", ctx); });
  ColliderFields(r.Register<SphereCollider>("SphereCollider"))
      .Field("radius", &SphereCollider::radius)
      .CheckValues([](const SphereCollider& c, const ValueContext& ctx) { RequirePositive(c.radius, "radius", ctx); });
  // A capsule's height may be below its diameter (it is then a sphere), never below 0.
  ColliderFields(r.Register<CapsuleCollider>("CapsuleCollider"))
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .CheckValues([](const CapsuleCollider& c, const ValueContext& ctx) {
        RequirePositive(c.radius, "radius", ctx);
        if (c.height < 0) ctx.Fail("height", "must not be below 0, found " + std::to_string(c.height));
      });
  ColliderFields(r.Register<CylinderCollider>("CylinderCollider"))
      .Field("radius", &CylinderCollider::radius)
      .Field("height", &CylinderCollider::height)
      .CheckValues([](const CylinderCollider& c, const ValueContext& ctx) {
        RequirePositive(c.radius, "radius", ctx);
        RequirePositive(c.height, "height", ctx);
      });
  ColliderFields(r.Register<ConvexCollider>("ConvexCollider"))
      .Field("points", &ConvexCollider::points)
      .CheckValues(CheckHull);
}

}  // namespace engine
