// CarWheels: wheel models follow the wheels; the car turns kinematic while the bus is around it.
#include "game/props/CarWheels.h"

#include <algorithm>
#include <array>

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/physics/Physics.h"

void CarWheels::describe(engine::Describe<CarWheels>& d) {
  d.field("WheelColliders", &CarWheels::WheelColliders)
      .field("tireMeshes", &CarWheels::tireMeshes)
      .field("useCustomCenterOfMass", &CarWheels::useCustomCenterOfMass)
      .field("centerOfMassOffset", &CarWheels::centerOfMassOffset);
}

engine::RigidBody& CarWheels::body() const {
  auto* rb = object().get<engine::RigidBody>();
  if (!rb) engine::missing("CarWheels rigid body", "the car has no rigid body");
  return *rb;
}

void CarWheels::start() {
  if (useCustomCenterOfMass) body().center_of_mass = centerOfMassOffset;
}

namespace {
// Whether `a` and `b` may have moved relative to each other since the transform clock read `since`:
// an object set since then on the way from either up to the parent they share. A car that only
// drives or rolls moves its wheels and tyres together, which changes nothing here.
bool moved_apart(const engine::GameObject& a, const engine::GameObject& b, std::uint64_t since) {
  constexpr std::size_t kDepth = 16;
  std::array<const engine::GameObject*, kDepth> up{};
  std::size_t n = 0;
  const engine::GameObject* o = &a;
  for (; o && n < kDepth; o = o->parent()) up[n++] = o;
  if (o) return true;  // deeper than we look: copy, as if it had moved
  for (const engine::GameObject* x = &b; x; x = x->parent()) {
    const auto shared = std::find(up.begin(), up.begin() + static_cast<std::ptrdiff_t>(n), x);
    if (shared != up.begin() + static_cast<std::ptrdiff_t>(n)) {
      n = static_cast<std::size_t>(shared - up.begin());
      break;
    }
    if (x->local_stamp() > since) return true;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (up[i]->local_stamp() > since) return true;
  return false;
}

enum class Below { unchanged, changed, elsewhere };

// Whether an object from `o` up to, not including, its parent `top` was set since `since`;
// `elsewhere` when `top` is not above `o`.
Below set_below(const engine::GameObject* o, const engine::GameObject* top, std::uint64_t since) {
  for (; o; o = o->parent()) {
    if (o == top) return Below::unchanged;
    if (o->local_stamp() > since) return Below::changed;
  }
  return Below::elsewhere;
}

// As moved_apart, through the car's own object when both sit under it, as in a car's layout.
bool moved_apart(const engine::GameObject& a, const engine::GameObject& b, const engine::GameObject& car,
                 std::uint64_t since) {
  const Below in_a = set_below(&a, &car, since);
  if (in_a == Below::changed) return true;
  const Below in_b = set_below(&b, &car, since);
  if (in_b == Below::changed) return true;
  if (in_a == Below::unchanged && in_b == Below::unchanged) return false;
  return moved_apart(a, b, since);
}
}  // namespace

void CarWheels::update() {
  const std::size_t n = WheelColliders.size();
  if (seen_.size() != n) seen_.assign(n, Seen{});
  for (std::size_t i = 0; i < n; ++i) {
    engine::GameObject& wheel = *WheelColliders[i];
    engine::GameObject& tire = *tireMeshes[i];
    // A tyre on its wheel stays there while nothing moves one against the other.
    Seen& s = seen_[i];
    if (s.wheel == &wheel && s.tire == &tire && !moved_apart(wheel, tire, object(), s.copied_at)) continue;
    tire.set_pose(wheel.position(), wheel.rotation());
    s = {&wheel, &tire, engine::GameObject::transform_clock()};
  }
}

void CarWheels::on_trigger_enter(engine::GameObject& other) {
  if (other.tag == "Player") body().set_kinematic(true);
}

void CarWheels::on_trigger_exit(engine::GameObject& other) { start_sequence(release_after(other.tag == "Player")); }

engine::Sequence CarWheels::release_after(bool was_player) {
  if (!was_player) co_return;
  co_await engine::wait(4);
  step([this] { body().set_kinematic(false); });
}

BUSLINE_COMPONENT(CarWheels)
