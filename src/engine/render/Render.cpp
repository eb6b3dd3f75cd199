// Renderers' material instances and animators' poses.
#include "engine/render/Render.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/render/Model.h"

namespace engine {

Material& Renderer::material_instance() {
  if (!instance_) {
    auto it = scene().materials.find(material.name);
    if (it != scene().materials.end()) {
      instance_ = it->second;
    } else {
      instance_.emplace();
      instance_->name = material.name;
    }
  }
  return *instance_;
}

const Material& Renderer::material_in_use() const {
  if (instance_) return *instance_;
  auto it = scene().materials.find(material.name);
  static const Material plain;
  return it != scene().materials.end() ? it->second : plain;
}

bool Animator::get_bool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::start() {
  rest_position_ = object().local_position();
  rest_euler_ = glm::degrees(glm::eulerAngles(object().local_rotation()));
}

void Animator::update() {
  const bool set = drive.empty() ? true : get_bool(drive);
  const float step = seconds > 0.0f ? static_cast<float>(eng().clock.delta) / seconds : 1.0f;
  const float goal = set ? 1.0f : 0.0f;
  if (pose_ == goal) return;
  pose_ = pose_ < goal ? std::min(goal, pose_ + step) : std::max(goal, pose_ - step);
  object().set_local_position(rest_position_ + set_offset * pose_);
  object().set_local_rotation(glm::quat(glm::radians(rest_euler_ + set_rotation * pose_)));
}

void ModelAnimator::start() {
  if (auto* r = object().get<Renderer>()) {
    r->animator_ = this;
    if (r->model.model) clip_index_ = r->model.model->animation(clip);
  }
  last_position_ = object().position();
  placed_ = true;
}

void ModelAnimator::on_enable() {
  // Where a figure was moved while it was off is no stride of its own.
  last_position_ = object().position();
}

void ModelAnimator::update() {
  const glm::vec3 now = object().position();
  float advance = static_cast<float>(eng().clock.delta) * speed;
  if (stride > 0.0f) {
    // Ground distance only: a figure carried up a step does not stride for it.
    const glm::vec3 moved = now - last_position_;
    advance = placed_ ? std::sqrt(moved.x * moved.x + moved.z * moved.z) / stride : 0.0f;
    if (advance > 1.0f) advance = 0.0f;  // a jump (placed elsewhere) is not a stride
  }
  last_position_ = now;
  time_ += advance;
}

}  // namespace engine
