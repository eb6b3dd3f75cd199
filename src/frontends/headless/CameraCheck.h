// The driving camera's check for `busline autoplay --check-camera`: the lens keeps off every solid
// box, and while the bus drives on along a straight a car-sized box on the road ahead shows over its roof.
#pragma once
#include <deque>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/scene/Refs.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace headless {

// A solid box as it stands in the world.
struct WorldBox {
  glm::vec3 centre;
  glm::quat rotation;
  glm::vec3 half;
};

// The live solid boxes of one object, scaled as the physics scales them.
std::vector<WorldBox> solid_boxes(const engine::GameObject& o);
// Metres from `p` to the box's surface; 0 inside.
float distance_to(const WorldBox& box, const glm::vec3& p);
// Whether the segment from `a` to `b` passes through the box.
bool crosses(const WorldBox& box, const glm::vec3& a, const glm::vec3& b);

// What a camera draws, projected as the window's 3D view does: a vertical field of view, the
// width from the screen's aspect, nothing before the near clip or past the far one.
struct Lens {
  glm::vec3 position;
  glm::quat rotation;  // local +z along the view, +y up
  float fov = 60.0f;   // degrees, top to bottom
  float aspect = 4.0f / 3.0f;
  float near_clip = 0.3f, far_clip = 1000.0f;
};
bool in_frame(const Lens& lens, const glm::vec3& p);

// The points that must show of a car standing `ahead` metres past the bus's front in its lane,
// 1.8 m wide and 1.5 m tall: across its back at half and full height, so at least its upper half shows.
std::vector<glm::vec3> car_ahead(const engine::GameObject& bus, float ahead);
// Whether all those points are in the lens's frame and none is hidden behind the bus's own boxes;
// `why` says which failed.
bool car_ahead_shows(const engine::GameObject& bus, const Lens& lens, float ahead, std::string& why);

// Looks at the driving camera frame after frame. Its screen is the narrowest the game runs on, a
// 4:3 tablet: what shows there shows on every phone.
class CameraCheck {
 public:
  static constexpr float gap = 0.3f;     // m the lens keeps from every solid box
  static constexpr float ahead = 15.0f;  // m past the bus's front where the car stands
  // This frame's fault, or "" when none; `time` is the level's time in seconds, for the message.
  std::string frame(engine::Scene& scene, double time);
  long frames_seen_ahead() const { return seen_ahead_; }  // frames the car ahead was looked for

 private:
  std::deque<float> headings_;  // the bus's heading on the frames it has driven on without a break
  long seen_ahead_ = 0;
  engine::ObjectId bus_id_ = 0;  // the bus of the last frame
};

}  // namespace headless
