// What the world looks like: cameras, renderers of primitive shapes or models with material
// instances, animators that move an object between a rest pose and a set pose, and model
// animators that play a model's clip (a walk, a seated pose).
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace engine {

template <class C>
class Describe;

class Model;
class ModelAnimator;

// A model by name (data/models/NAME.glb), read when the scene file is loaded.
struct ModelRef {
  std::string name;
  std::shared_ptr<const Model> model;
};

class Camera : public Component {
 public:
  static void describe(Describe<Camera>& d);
  float far_clip = 1000.0f;
  float near_clip = 0.3f;
  float fov = 60.0f;
  int depth = 0;  // of several enabled cameras, the highest depth draws
};

class Renderer : public Component {
 public:
  static void describe(Describe<Renderer>& d);
  std::string shape = "box";  // box, cylinder, sphere, capsule, plane
  MaterialRef material;
  glm::vec3 size{1.0f};  // shape size before the object's scale; a model's scale
  ModelRef model;        // when named, drawn instead of the shape

  // The renderer's own copy of its material, made on first use so changes stay on this object.
  Material& material_instance();
  // What it draws with: its own copy once it has one, else the scene's shared material.
  const Material& material_in_use() const;
  glm::vec2 texture_offset{0.0f};
  // Repeats of the texture across each face, so a wall's windows keep their size whatever its
  // size; 0: the material's own.
  glm::vec2 texture_tiling{0.0f};
  // The clip player on this object, if any; set when it starts.
  const ModelAnimator* animator() const { return animator_; }

 private:
  friend class ModelAnimator;
  std::optional<Material> instance_;
  const ModelAnimator* animator_ = nullptr;
};

class Animator : public Component {
 public:
  static void describe(Describe<Animator>& d);
  // The boolean parameter that drives the pose; with none, the pose follows the enabled flag.
  std::string drive;
  glm::vec3 set_offset{0.0f};    // local position change in the set pose
  glm::vec3 set_rotation{0.0f};  // local rotation change (Euler degrees) in the set pose
  float seconds = 1.0f;          // time to move between poses

  void set_bool(const std::string& name, bool value) { bools_[name] = value; }
  bool get_bool(const std::string& name) const;
  float pose() const { return pose_; }

  void start() override;
  void update() override;

 private:
  std::map<std::string, bool> bools_;
  glm::vec3 rest_position_{0.0f};
  glm::vec3 rest_euler_{0.0f};
  float pose_ = 0.0f;
};

// Plays one clip of the model on this object's renderer. With a stride the clip advances with the
// distance the object moves (a walk cycle: one clip length per stride, still when standing), else
// with scaled time. Only a live object is updated, so only a figure that is on walks.
class ModelAnimator : public Component {
 public:
  static void describe(Describe<ModelAnimator>& d);
  std::string clip;
  bool loop = true;
  float speed = 1.0f;
  float stride = 0.0f;  // metres a clip length covers; 0 plays by time

  void start() override;
  void update() override;
  void on_enable() override;
  // Seconds into the clip.
  float time() const { return time_; }
  int clip_index() const { return clip_index_; }

 private:
  float time_ = 0.0f;
  int clip_index_ = -1;
  bool placed_ = false;
  glm::vec3 last_position_{0.0f};
};

}  // namespace engine
