// WalkPath: walks a passenger figure along a path, into the bus's door or out of it.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

// Each time its object comes on, the figure stands for `delay` seconds of game time, then walks
// at `speed` through `points` (positions in the parent's space), facing where it goes. A boarding
// figure then walks to the kerb by the bus's door, waits there until the door is open, steps in and
// hides its renderer. A leaving figure starts hidden inside the door and steps out before the
// points. The bus is the figure's own ancestor tagged "Player", else the live one in the scene;
// its door is its child "Door". The object itself stays on: the staged scene switches it.
class WalkPath : public engine::Component {
 public:
  static void describe(engine::Describe<WalkPath>& d);
  engine::Array<glm::vec3> points;
  float delay = 0.0f;
  float speed = 1.2f;      // metres a second
  bool board = false;      // ends inside the bus's door, hidden
  bool from_door = false;  // begins inside the bus's door, hidden until it steps out

  // How far from the door's leaf the kerb spot and the inside spot are, across the bus's side.
  static constexpr float kKerb = 0.8f;
  static constexpr float kInside = 0.45f;

  void start() override;
  void on_enable() override;
  void update() override;

  // The way being walked, in the parent's space; empty until the walk begins.
  const std::vector<glm::vec3>& route() const { return route_; }
  bool inside() const { return inside_; }

 private:
  struct Door {
    bool found = false;
    glm::vec3 kerb{0.0f}, in{0.0f};  // in the parent's space
  };
  Door find_door() const;
  bool door_open() const;
  void begin();
  void hide(bool hidden);
  void place(float walked);

  bool rest_known_ = false;
  glm::vec3 rest_position_{0.0f};
  glm::quat rest_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  engine::ObjRef door_;
  float elapsed_ = 0.0f;
  float walked_ = 0.0f;
  float yaw_ = 0.0f;
  bool walking_ = false;
  bool inside_ = false;
  std::vector<glm::vec3> route_;
  std::vector<float> along_;   // distance walked at each route point
  float hold_at_ = -1.0f;      // the kerb spot's distance, held there while the door is shut
};
