// The driving camera rig: eases towards a point behind and above the player's bus and looks at it.
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"

namespace driving {

void CameraRig::describe(engine::Describe<CameraRig>& d) {
  d.field("distance", &CameraRig::distance)
      .field("height", &CameraRig::height)
      .field("look_height", &CameraRig::look_height)
      .field("stiffness", &CameraRig::stiffness);
}

engine::GameObject* CameraRig::find_target() {
  if (engine::GameObject* o = engine::find_object(target_); o && o->is_live() && o->tag == "Player") return o;
  engine::GameObject* found = nullptr;
  scene().for_each_object([&found](engine::GameObject& o) {
    if (!found && o.tag == "Player" && o.is_live()) found = &o;
  });
  target_ = found ? found->id() : 0;
  return found;
}

void CameraRig::aim(const engine::GameObject& target, glm::vec3& place, glm::vec3& look) const {
  // Behind along the bus's heading on the level, so the view does not pitch and roll with the body.
  glm::vec3 ahead = target.rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  ahead.y = 0.0f;
  ahead = glm::dot(ahead, ahead) > 1e-6f ? glm::normalize(ahead) : glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec3 at = target.position();
  place = at - ahead * distance + glm::vec3(0.0f, height, 0.0f);
  look = at + glm::vec3(0.0f, look_height, 0.0f);
}

void CameraRig::look_from(const glm::vec3& place, const glm::vec3& look) {
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  const glm::vec3 dir = look - place;
  object().set_position(place);
  // Straight above or below the target the view has no defined roll: keep the last one.
  if (glm::dot(dir, dir) < 1e-8f) return;
  const glm::vec3 n = glm::normalize(dir);
  if (glm::dot(glm::cross(n, up), glm::cross(n, up)) < 1e-8f) return;
  object().set_rotation(glm::quatLookAtLH(n, up));  // local +z along the view, +y up
}

void CameraRig::snap() {
  engine::GameObject* target = find_target();
  if (!target) return;
  glm::vec3 place, look;
  aim(*target, place, look);
  look_from(place, look);
}

void CameraRig::update() {
  const engine::ObjectId had = target_;
  engine::GameObject* target = find_target();
  if (!target) return;
  if (target_ != had) {  // a new bus (a level start, a respawn): cut to it rather than fly across the map
    snap();
    return;
  }
  // Scaled time, so a paused game holds the view still.
  const float dt = static_cast<float>(engine::delta_time());
  if (dt <= 0.0f) return;
  glm::vec3 place, look;
  aim(*target, place, look);
  const float follow = 1.0f - std::exp(-std::max(stiffness, 0.0f) * dt);
  look_from(object().position() + (place - object().position()) * follow, look);
}

}  // namespace driving
