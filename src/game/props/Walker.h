// Walker: one person on a street's pavement, walking it, crossing the road and keeping out of the way.
#pragma once
#include <glm/vec3.hpp>
#include <random>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}
namespace driving {
class Street;
}

// Walks its pavement at its own pace, keeping to the right of it, and now and then stands a while.
// At a street's end it turns back or crosses, and at a crossing point it sometimes crosses; it waits
// at the kerb while the bus or a car is near the crossing. It looks ahead a few times a second and
// waits for, steps round or turns back from what is in its way, and steps aside when the bus comes
// at it up on the pavement. It carries only a trigger box, so the bus and the cars pass through it
// without a crash; what it must not walk into it finds with ray casts. With a child (its figure) the
// child walks smoothly and the object with the box follows at each look round, so the physics moves
// the box only a few times a second.
class Walker : public engine::Component {
 public:
  static void describe(engine::Describe<Walker>& d);

  engine::ObjRef street;  // the object with its Street
  int side = 1;           // the pavement: +1 right of the street's points, -1 left of them
  int way = 1;            // +1 along the points, -1 against them
  float at = 0.0f;        // m along the street where it starts
  float speed = 1.3f;     // m/s
  int seed = 1;           // its own choices: where it crosses, when it stands

  enum class Doing { walking, standing, held, waiting, crossing };

  void start() override;
  void update() override;

  // Crosses the road at the next chance, as at a crossing point.
  void cross();
  void stand(float seconds);
  Doing doing() const { return doing_; }
  // Where it is on its street: metres along it and to the right of its centre line.
  float along() const { return s_; }
  glm::vec3 where() const { return where_; }
  float right() const { return r_; }
  bool dodging() const { return dodge_ != 0; }

 private:
  const driving::Street* street_of() const;
  // The street's line with its bends mitred, as the pavements are laid: a point `s` m along the
  // centre line and `r` m to its right, continuous round the bends, the way it runs there and the
  // metres it runs there for each metre of the centre line.
  void take_line(const driving::Street& st);
  glm::vec3 point(float s, float r, glm::vec3* way = nullptr, float* stretch = nullptr) const;
  float length() const { return runs_.empty() ? 0.0f : runs_.back(); }
  engine::GameObject* the_bus();
  // The nearest solid thing within `length` m from the feet along `dir`, at knee and chest height.
  engine::GameObject* in_the_way(const glm::vec3& feet, const glm::vec3& dir, float length) const;
  // Whether the bus or a car is near enough the crossing at the current place to wait for it.
  bool crossing_busy(const driving::Street& st);
  // Sets dodge_ while the moving bus comes at it; false when it is not.
  bool keep_from_bus(const driving::Street& st);
  void think(const driving::Street& st);
  void walk_on(const driving::Street& st, float dt);
  void turn_back();
  float lane_goal(const driving::Street& st) const;

  void place(const glm::vec3& p, float yaw, bool box_too);

  Doing doing_ = Doing::walking;
  glm::vec3 where_{0.0f};
  float s_ = 0.0f;
  float r_ = 0.0f;
  float r_goal_ = 0.0f;
  float yaw_ = 0.0f;
  float cross_to_ = 0.0f;   // m right of the line where the crossing ends
  float timer_ = 0.0f;      // s left standing, or spent held or waiting
  float think_in_ = 0.0f;   // s to the next look round
  float hurry_ = 1.0f;      // times its pace, while something comes at it
  float shift_ = 0.0f;      // m stepped sideways round something in its way
  float shift_left_ = 0.0f; // m to walk before it steps back into its line
  int dodge_ = 0;           // the way it steps from the bus, along the bus's right (+1) or left (-1)
  int last_crossing_ = 0;   // the crossing point it passed last
  glm::vec3 dodge_dir_{0.0f};
  std::mt19937 random_;
  std::vector<glm::vec3> line_;    // the centre line's points in the world, on the ground
  std::vector<glm::vec3> mitres_;  // at each point, the offset of one metre to the right
  std::vector<float> runs_;        // m along the line to each point
  mutable std::size_t piece_ = 0;  // the piece of the line last asked for: the next ask is near it
};
