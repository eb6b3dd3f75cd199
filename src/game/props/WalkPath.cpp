// WalkPath: walks a passenger figure along a path, into the bus's door or out of it.
#include "game/props/WalkPath.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat4x4.hpp>

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/render/Render.h"

// Turns a walk into one distance along a polyline. begin() joins the start, the points and any
// door spots into a route with running lengths; update() then advances the distance and place()
// turns it into a position and heading. Door spots are worked out when the walk begins and not
// followed afterwards, though the door's opening is read every frame. Each enable restores the
// remembered rest pose and clears the route, so the same walk can be played again.
void WalkPath::describe(engine::Describe<WalkPath>& d) {
  d.field("points", &WalkPath::points)
      .field("delay", &WalkPath::delay)
      .field("speed", &WalkPath::speed)
      .field("board", &WalkPath::board)
      .field("from_door", &WalkPath::from_door);
}

BUSLINE_COMPONENT(WalkPath)

namespace {

constexpr float kTurnRate = 6.0f;  // radians a second: a person turns, not snaps
constexpr float kStepUp = 0.3f;    // the bus's floor over the road

float yaw_of(const glm::quat& q) {
  const glm::vec3 f = q * glm::vec3(0.0f, 0.0f, 1.0f);
  // Zero faces +Z and positive turns towards +X, the same convention place() uses for its heading.
  return std::atan2(f.x, f.z);
}

engine::GameObject* bus_of(const engine::GameObject& o) {
  for (engine::GameObject* p = o.parent(); p; p = p->parent())
    if (p->tag == "Player") return p;
  engine::GameObject* found = nullptr;
  o.scene().for_each_object([&found](engine::GameObject& x) {
    if (!found && x.tag == "Player" && x.is_live()) found = &x;
  });
  return found;
}

}  // namespace

void WalkPath::start() {
  // Covers a start that comes before any enable; otherwise the reset has already been done.
  if (!rest_known_) on_enable();
}

void WalkPath::on_enable() {
  engine::GameObject& o = object();
  // Taken only once: on later enables the object still stands where its last walk left it.
  if (!rest_known_) {
    rest_position_ = o.local_position();
    rest_rotation_ = o.local_rotation();
    rest_known_ = true;
  }
  elapsed_ = walked_ = 0.0f;
  walking_ = inside_ = false;
  route_.clear();
  along_.clear();
  hold_at_ = -1.0f;
  door_ = nullptr;
  o.set_local_position(rest_position_);
  o.set_local_rotation(rest_rotation_);
  yaw_ = yaw_of(rest_rotation_);
  hide(false);
  if (from_door) {
    const Door d = find_door();
    if (d.found) {
      o.set_local_position(d.in);
      hide(true);
    }
  }
}

WalkPath::Door WalkPath::find_door() const {
  Door d;
  engine::GameObject* bus = bus_of(object());
  engine::GameObject* door = bus ? bus->find_child("Door") : nullptr;
  if (!door || !door->parent()) return d;
  // The leaf's closed place: an open door has slid back along the side.
  glm::vec3 rest = door->local_position();
  // With a closed z of 2, an offset of -1 and a pose of 1, the leaf is now at 1, and 1 - (-1 * 1)
  // gives 2 again.
  if (auto* an = door->get<engine::Animator>()) rest -= an->set_offset * an->pose();
  const glm::vec3 leaf = glm::vec3(door->parent()->world_matrix() * glm::vec4(rest, 1.0f));
  // The sign of the door's x tells which side of the bus it is on, so both spots lie straight
  // across that side.
  const glm::vec3 out = bus->rotation() * glm::vec3(rest.x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f);
  const glm::vec3 ground(leaf.x, bus->position().y, leaf.z);
  const glm::vec3 kerb = ground + out * kKerb;
  const glm::vec3 in = ground - out * kInside + glm::vec3(0.0f, kStepUp, 0.0f);
  const engine::GameObject* parent = object().parent();
  const glm::mat4 to_parent = parent ? glm::inverse(parent->world_matrix()) : glm::mat4(1.0f);
  d.found = true;
  d.kerb = glm::vec3(to_parent * glm::vec4(kerb, 1.0f));
  d.in = glm::vec3(to_parent * glm::vec4(in, 1.0f));
  return d;
}

bool WalkPath::door_open() const {
  engine::GameObject* door = door_.get();
  if (!door) return true;
  auto* an = door->get<engine::Animator>();
  return !an || an->pose() >= 0.9f;
}

void WalkPath::begin() {
  walking_ = true;
  route_.clear();
  const Door d = (board || from_door) ? find_door() : Door{};
  if (d.found) {
    engine::GameObject* bus = bus_of(object());
    door_ = bus ? bus->find_child("Door") : nullptr;
  }
  if (from_door && d.found) {
    route_.push_back(d.in);
    route_.push_back(d.kerb);
    hide(false);
  } else {
    route_.push_back(object().local_position());
  }
  for (const glm::vec3& p : points) route_.push_back(p);
  // Zero means no kerb stop; a real one is at least 1, because the route already holds its
  // starting point.
  std::size_t kerb_at = 0;
  if (board && d.found) {
    route_.push_back(d.kerb);
    kerb_at = route_.size() - 1;
    route_.push_back(d.in);
  }
  along_.assign(route_.size(), 0.0f);
  // Points (0,0,0), (3,0,0), (3,0,4) give 0, 3, 7.
  for (std::size_t i = 1; i < route_.size(); ++i) along_[i] = along_[i - 1] + glm::length(route_[i] - route_[i - 1]);
  if (kerb_at > 0) hold_at_ = along_[kerb_at];
}

void WalkPath::update() {
  const float dt = static_cast<float>(engine::delta_time());
  elapsed_ += dt;
  if (inside_) return;
  if (!walking_) {
    if (elapsed_ < delay) return;
    begin();
  }
  const float total = along_.empty() ? 0.0f : along_.back();
  float goal = std::min(walked_ + speed * dt, total);
  // The max keeps a figure already past the kerb from being pulled back when the door shuts: it
  // stops where it is.
  if (hold_at_ >= 0.0f && !door_open()) goal = std::min(goal, std::max(walked_, hold_at_));
  walked_ = goal;
  place(walked_);
  if (walked_ >= total && board) {
    inside_ = true;
    hide(true);
  }
}

void WalkPath::place(float walked) {
  if (route_.empty()) return;
  std::size_t i = 0;
  while (i + 2 < route_.size() && walked > along_[i + 1]) ++i;
  glm::vec3 at = route_[i];
  glm::vec3 dir(0.0f);
  if (i + 1 < route_.size()) {
    const float len = along_[i + 1] - along_[i];
    // A piece of no length counts as finished, which avoids dividing by zero.
    const float u = len > 0.0f ? std::clamp((walked - along_[i]) / len, 0.0f, 1.0f) : 1.0f;
    at = route_[i] + (route_[i + 1] - route_[i]) * u;
    dir = route_[i + 1] - route_[i];
  }
  engine::GameObject& o = object();
  o.set_local_position(at);
  // A piece with almost no level movement has no heading, so the last one is kept.
  if (dir.x * dir.x + dir.z * dir.z > 1e-6f) {
    const float goal = std::atan2(dir.x, dir.z);
    const float pi = glm::pi<float>();
    // Takes the short way round: from 3 to -3 radians the turn is about 0.28, not -6.
    const float turn = std::remainder(goal - yaw_, 2.0f * pi);
    const float most = kTurnRate * static_cast<float>(engine::delta_time());
    yaw_ += std::clamp(turn, -most, most);
    o.set_local_rotation(glm::angleAxis(yaw_, glm::vec3(0.0f, 1.0f, 0.0f)));
  }
}

void WalkPath::hide(bool hidden) {
  // Only the renderer goes off, so update() keeps running and can show the figure again.
  if (auto* r = object().get<engine::Renderer>()) r->set_enabled(!hidden);
}
