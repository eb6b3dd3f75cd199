// The level pilot: plays the running level as a careful player would, from the level's own route
// data (its bend and way markers and its "Pick" and "Drop" zones), on the keys a player has.
#pragma once
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "driving/Autopilot.h"
#include "driving/Driving.h"
#include "driving/SteerRamp.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace driving {

// Drives along the level's road through its markers in road order, stopping in every "Pick" and
// "Drop" zone on the way (a bus stops at its stops) and waiting there a moment, braking for what
// stands or moves in its way (traffic, a train, a closed barrier), backing off when it is pinned,
// and leaving the bus alone while a staged scene has the controls. With `keys` it presses only
// the keyboard's gas, brake, left and right keys, deciding no more often than every `reaction`
// seconds, and its steering goes through the same SteerRamp as a player's.
class LevelPilot {
 public:
  // On the keys the steering answers later, so turns are taken more gently.
  explicit LevelPilot(bool keys) : keys_(keys) {
    if (keys) autopilot_.corner_grip = 1.3f;
  }

  float cruise_kmh = 40.0f;
  float dwell = 2.0f;       // s stood still in a stop's zone before driving on
  float reaction = 0.25f;   // s between key decisions

  // Before each engine step of `dt` seconds: reads the running scene and sets this step's keys
  // (DriveKeys::held with `keys`, else DriveInput::keyboard).
  void before_step(engine::Scene& scene, float dt);
  // Lets go of every key.
  void let_go();
  // What it is doing, for a report: "driving", "at a stop", "waiting for the way to clear", ...
  const std::string& doing() const { return doing_; }
  bool finished() const { return planned_ && route_.empty() && autopilot_.arrived(); }

 private:
  struct Mark {
    glm::vec3 at;
    float arc;   // metres along the level's road
    bool stop;   // a zone to stop in
  };
  // The route from the level's markers and zones, ahead of the bus.
  void plan(engine::Scene& scene, const engine::GameObject& bus);
  void next_leg();
  bool blocked(engine::Scene& scene, const engine::GameObject& bus, const BusState& state) const;
  DriveInput decide(engine::Scene& scene, const engine::GameObject& bus, const BusState& state, float dt);
  void press(const DriveInput& want, const BusState& state, float dt);

  bool keys_;
  Autopilot autopilot_;
  std::vector<Mark> route_;  // what is left after the current leg
  bool planned_ = false;
  bool held_ = true;            // a staged scene has the controls (or no bus yet)
  bool leg_ends_at_stop_ = false;
  glm::vec3 last_position_{0.0f};
  float stood_ = 0.0f;          // s stood still at the end of a leg
  float pinned_ = 0.0f;         // s pushing without moving
  float backing_ = 0.0f;        // s left backing off
  float since_decision_ = 1e9f;
  SteerRamp ramp_;              // the bus's steering ramp, mirrored, to choose the keys
  DriveKeys pressed_;
  std::string doing_ = "waiting for the bus";
};

}  // namespace driving
