// The traffic driver: drives a car of the traffic along its lane of a street, keeping its distance.
#pragma once
#include <glm/vec3.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class RigidBody;
}  // namespace engine

namespace driving {

class Street;
class VehicleController;

// Sits on a car with a VehicleController and sets its input each frame, as a careful driver would:
// it keeps to the middle of its lane at the street's speed, keeps a time gap to what is ahead
// (a car, the bus, a person) and stops behind it, pulls round what will not move off when the other
// lane is clear, and at the street's end turns off it out of sight (switched off) to come back in at
// the far end, so a level keeps its number of cars. While the car is held still (kinematic) it adds nothing; let go, it pulls
// away gently from where it stands.
class TrafficDriver : public engine::Component {
 public:
  static void describe(engine::Describe<TrafficDriver>& d);
  TrafficDriver();
  ~TrafficDriver() override;
  // Every traffic driver that exists, so cars find each other without a walk of the scene.
  static const std::vector<TrafficDriver*>& all();

  engine::ObjRef street;  // the object with its Street
  int way = 1;            // +1 along the street's points, -1 against them
  float speed = 10.0f;    // m/s it cruises at
  float gap = 1.6f;       // s kept to what is ahead
  float stand_off = 3.0f; // m it stops short of what is ahead

  void update() override;

  // Whether it moved in the last frame: above a walking pace.
  bool moving() const { return moving_; }
  // Whether it is held behind something (standing, its way blocked).
  bool held_up() const { return held_up_; }
  // Held up with the bus right in its way.
  bool held_by_bus() const { return held_up_ && ahead_is_bus_; }
  // Gone off its street's end: comes back in at the far end when that is clear of cars and far
  // from the bus; true when it did.
  bool waiting() const { return waiting_; }
  bool come_back();

 private:
  // Metres to the nearest thing ahead in its way, up to `range`, or `range` when clear.
  // `bus` tells whether what it found is the bus, `passable` whether it is anything but a car of the traffic.
  float clear_ahead(const glm::vec3& from, float range, float lateral, bool* bus = nullptr, bool* passable = nullptr) const;
  // Whether the other lane is clear for `length` metres ahead and back.
  bool other_lane_clear(const Street& st, float s, float length) const;
  // Leaves at the street's end (switched off until it comes back), unless the bus is near.
  void come_round(VehicleController& vc, engine::RigidBody& rb, const engine::GameObject* bus);
  // Off the road, switched off, until its way back in at its street's start is free.
  void turn_off(VehicleController& vc, engine::RigidBody& rb);


  float lane_ = 0.0f;          // m right of the street's line it keeps now (eases when pulling round)
  bool placed_lane_ = false;
  float blocked_for_ = 0.0f;   // s stood behind the same hold-up
  float passing_ = 0.0f;       // m left of pulling round, in the other lane
  bool moving_ = false;
  bool held_up_ = false;
  float since_look_ = 1e9f;    // s since the last look ahead
  float ahead_ = 1e9f;         // m to what is ahead, from the last look
  bool ahead_is_bus_ = false;
  bool ahead_passable_ = false;
  bool waiting_ = false;
  float boxed_in_ = 0.0f;      // s nose to nose with the bus with no room to back
};

}  // namespace driving
