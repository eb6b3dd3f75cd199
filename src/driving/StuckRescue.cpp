// The stuck rescue: time pushing without moving, the reverse hint once, and the way back to the route.
#include "driving/StuckRescue.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "driving/Driving.h"
#include "driving/RouteMarkers.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/physics/Physics.h"

namespace driving {

namespace {
constexpr float still_kmh = 1.5f;
constexpr float moving_kmh = 4.0f;  // clearly on the move again: no longer stuck
constexpr float lift = 0.3f;        // m above the marker, so it settles onto the road
}  // namespace

void StuckRescue::describe(engine::Describe<StuckRescue>& d) {
  d.field("hint", &StuckRescue::hint)
      .field("button", &StuckRescue::button)
      .field("hint_after", &StuckRescue::hint_after)
      .field("hint_seconds", &StuckRescue::hint_seconds)
      .field("offer_after", &StuckRescue::offer_after)
      .method("back_on_road", &StuckRescue::back_on_road);
}

engine::GameObject* StuckRescue::bus() const {
  if (engine::GameObject* o = bus_.get(); o && o->is_live() && o->tag == "Player") return o;
  engine::GameObject* found = nullptr;
  scene().for_each_object([&found](engine::GameObject& o) {
    if (!found && o.tag == "Player" && o.is_live()) found = &o;
  });
  bus_ = found;
  return found;
}

void StuckRescue::show(engine::ObjRef& what, bool on) {
  if (engine::GameObject* o = what.get(); o && o->active_self() != on) o->set_active(on);
}

void StuckRescue::start() {
  show(hint, false);
  show(button, false);
}

void StuckRescue::on_disable() {
  // The controls were taken: a stuck spell ends with them, the button goes with them.
  stuck_ = 0.0f;
  show(button, false);
}

void StuckRescue::update() {
  const float dt = static_cast<float>(engine::delta_time());
  if (dt <= 0.0f) return;
  if (hint_left_ > 0.0f && (hint_left_ -= dt) <= 0.0f) show(hint, false);
  engine::GameObject* b = bus();
  const auto* vc = b ? b->get<VehicleController>() : nullptr;
  const auto* rb = b ? b->get<engine::RigidBody>() : nullptr;
  if (!vc || !rb || rb->kinematic() || !controls_live()) {
    stuck_ = 0.0f;
    show(button, false);
    return;
  }
  const DriveInput in = gather_input();
  const bool pushing = in.throttle > 0.0f || in.brake > 0.0f || DriveKeys::held.left || DriveKeys::held.right;
  const float kmh = std::fabs(vc->current_speed());
  if (kmh > moving_kmh) {
    stuck_ = 0.0f;
    show(button, false);
    return;
  }
  if (!pushing || kmh > still_kmh) return;
  stuck_ += dt;
  if (!hinted_ && stuck_ >= hint_after) {
    hinted_ = true;
    hint_left_ = hint_seconds;
    show(hint, true);
  }
  if (stuck_ >= offer_after) show(button, true);
}

void StuckRescue::back_on_road() {
  engine::GameObject* b = bus();
  auto* rb = b ? b->get<engine::RigidBody>() : nullptr;
  // Never while the game holds the bus: its staged scene keeps it where it put it.
  if (!rb || rb->kinematic() || !controls_live()) return;
  const RouteMarkers route = RouteMarkers::of(scene());
  if (route.empty()) return;
  const float here = route.arc_of(b->position());
  const RouteMarkers::Marker* last = &route.markers().front();
  for (const RouteMarkers::Marker& m : route.markers())
    if (m.arc <= here) last = &m;
  const glm::vec3 ahead = route.direction_at(last->arc);
  b->set_position(last->at + glm::vec3(0.0f, lift, 0.0f));
  b->set_rotation(glm::angleAxis(std::atan2(ahead.x, ahead.z), glm::vec3(0.0f, 1.0f, 0.0f)));
  rb->set_velocity(glm::vec3(0.0f));
  stuck_ = 0.0f;
  show(button, false);
  show(hint, false);
}

}  // namespace driving
