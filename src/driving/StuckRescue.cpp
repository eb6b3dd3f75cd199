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
#include "engine/physics/PhysicsWorld.h"

namespace driving {

namespace {
constexpr float still_kmh = 1.5f;   // stood still: the reverse hint
constexpr float lift = 0.3f;        // m above the road, so it settles onto it
constexpr float route_every = 1.0f;  // s between looks at the level's route
constexpr float lane_reach = 2.5f;  // m from the route's line that still counts as on the road
constexpr float along_cos = 0.5f;   // heading within 60 degrees of the road's way: driving along it
constexpr float against_cos = -0.4f;  // over 115 degrees off it: driving against it
constexpr float wrong_way_kmh = 5.0f;  // forward faster than this against the road: the wrong way
constexpr float tangent_span = 4.0f;  // m either side over which the road's way is taken
constexpr float ahead_span = 8.0f;    // m ahead over which the way the bus is set facing is taken
constexpr float straight_run = 15.0f;  // m the road must run on straight where the bus is set down
constexpr float straight_cos = 0.996f;  // within 5 degrees
constexpr float look_for_straight = 40.0f;  // m back and ahead looked along for such a piece, nearest first
}  // namespace

void StuckRescue::describe(engine::Describe<StuckRescue>& d) {
  d.field("hint", &StuckRescue::hint)
      .field("button", &StuckRescue::button)
      .field("cover", &StuckRescue::cover)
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

bool StuckRescue::players(const engine::RigidBody* rb) const {
  if (!rb || rb->kinematic() || !controls_live()) return false;
  const engine::GameObject* c = cover.get();
  return !(c && c->is_live());
}

void StuckRescue::start() {
  show(hint, false);
  show(button, false);
}

void StuckRescue::on_disable() {
  // The controls were taken: a stuck spell ends with them, the button goes with them.
  stuck_ = 0.0f;
  wrong_way_ = 0.0f;
  route_age_ = 1e9f;  // a staged scene may move the bus on, or the level may change
  show(button, false);
}

const RouteMarkers& StuckRescue::route() {
  if (route_age_ >= route_every) {
    const engine::GameObject* was = route_.level();
    route_ = RouteMarkers::of(scene());
    route_age_ = 0.0f;
    if (route_.level() != was) on_road_arc_ = -1e9f;  // another level: where the bus was means nothing there
  }
  return route_;
}

void StuckRescue::note_on_road(const engine::GameObject& bus) {
  const RouteMarkers& r = route();
  if (r.empty()) return;
  const float arc = r.arc_of(bus.position());
  glm::vec3 f = bus.rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  f.y = 0.0f;
  if (glm::dot(f, f) < 1e-6f) return;
  f = glm::normalize(f);
  const float along = glm::dot(f, r.tangent_at(arc, tangent_span));
  if (r.distance_from(bus.position()) < lane_reach && along > along_cos) on_road_arc_ = arc;
  const float forward_kmh = bus.get<VehicleController>()->current_speed();
  if (forward_kmh > wrong_way_kmh && along < against_cos)
    wrong_way_ += static_cast<float>(engine::delta_time());
  else
    wrong_way_ = 0.0f;
}

void StuckRescue::update() {
  const float dt = static_cast<float>(engine::delta_time());
  if (dt <= 0.0f) return;
  if (hint_left_ > 0.0f && (hint_left_ -= dt) <= 0.0f) show(hint, false);
  engine::GameObject* b = bus();
  const auto* vc = b ? b->get<VehicleController>() : nullptr;
  const auto* rb = b ? b->get<engine::RigidBody>() : nullptr;
  if (!vc || !players(rb)) {
    stuck_ = 0.0f;
    show(button, false);
    return;
  }
  route_age_ += dt;
  const DriveInput in = gather_input();
  const bool pushing = in.throttle > 0.0f || in.brake > 0.0f || DriveKeys::held.left || DriveKeys::held.right;
  const float kmh = std::fabs(vc->current_speed());
  note_on_road(*b);
  const bool wrong_way = wrong_way_ >= wrong_way_after;
  // Clearly on the move the right way again: no longer stuck.
  if (kmh > creep_kmh * 1.5f && !wrong_way) {
    stuck_ = 0.0f;
    show(button, false);
    return;
  }
  // A bus the game itself holds back (its drag raised, as in mud) creeps by design: only a
  // standstill counts then.
  if (pushing && kmh <= (rb->drag() > 0.0f ? still_kmh : creep_kmh)) stuck_ += dt;
  if (pushing && kmh <= still_kmh && !hinted_ && stuck_ >= hint_after) {
    hinted_ = true;
    hint_left_ = hint_seconds;
    show(hint, true);
  }
  if (stuck_ >= offer_after || wrong_way) show(button, true);
}

void StuckRescue::back_on_road() {
  engine::GameObject* b = bus();
  auto* rb = b ? b->get<engine::RigidBody>() : nullptr;
  // Never while the game holds the bus: its staged scene keeps it where it put it.
  if (!players(rb)) return;
  route_age_ = 1e9f;
  const RouteMarkers& r = route();
  if (r.empty()) return;
  // A few metres before it left the road (never before the route's first marker, where the level
  // starts), on the route's line, on the nearest piece that runs straight on for a while: left
  // alone, a bus set down in a bend would leave the road again. Facing the way the road goes there.
  const float first = r.markers().front().arc;
  if (on_road_arc_ < -1e8f) {
    // Not yet on the route's line since the level began (it starts short of the first bend):
    // at the last marker passed, as its start is one, facing along the route.
    const float here = r.arc_of(b->position());
    const RouteMarkers::Marker* last = &r.markers().front();
    for (const RouteMarkers::Marker& m : r.markers())
      if (m.arc <= here) last = &m;
    set_down(*b, *rb, last->at + glm::vec3(0.0f, lift, 0.0f), r.direction_at(last->arc));
    return;
  }
  const float wanted = std::max(on_road_arc_ - std::max(set_back, 0.0f), first);
  auto way = [&r](float from, float to) { return glm::normalize(r.point_at(to) - r.point_at(from) + glm::vec3(0.0f, 0.0f, 1e-6f)); };
  auto straight = [&](float a) {
    const glm::vec3 first_way = way(a, a + 2.0f);
    for (float k = 2.0f; k < straight_run; k += 2.0f)
      if (glm::dot(first_way, way(a + k, a + k + 2.0f)) < straight_cos) return false;
    return true;
  };
  float arc = wanted;
  for (float d = 0.0f; d <= look_for_straight; d += 1.0f) {
    if (straight(wanted - d) && wanted - d >= first) {
      arc = wanted - d;
      break;
    }
    if (straight(wanted + d)) {
      arc = wanted + d;
      break;
    }
  }
  glm::vec3 at = r.point_at(arc);
  // The road's height there: the nearest marker's, or the ground under the line.
  float height = 0.0f, nearest = 1e30f;
  for (const RouteMarkers::Marker& m : r.markers())
    if (std::fabs(m.arc - arc) < nearest) {
      nearest = std::fabs(m.arc - arc);
      height = m.at.y;
    }
  if (const auto hit = scene().physics().raycast(at + glm::vec3(0.0f, height + 20.0f, 0.0f),
                                                at + glm::vec3(0.0f, height - 20.0f, 0.0f), rb))
    height = hit->point.y;
  at.y = height + lift;
  set_down(*b, *rb, at, way(arc, arc + ahead_span));
  on_road_arc_ = arc;
}

void StuckRescue::set_down(engine::GameObject& bus, engine::RigidBody& rb, const glm::vec3& at, const glm::vec3& ahead) {
  bus.set_position(at);
  bus.set_rotation(glm::angleAxis(std::atan2(ahead.x, ahead.z), glm::vec3(0.0f, 1.0f, 0.0f)));
  rb.set_velocity(glm::vec3(0.0f));
  stuck_ = 0.0f;
  wrong_way_ = 0.0f;
  show(button, false);
  show(hint, false);
}

}  // namespace driving
