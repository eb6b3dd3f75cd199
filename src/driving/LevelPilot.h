// The level pilot: plays the running level as a careful player would, from the level's own route
// data (its bend and way markers and its "Pick" and "Drop" zones), on the keys a player has.
#pragma once
#include <glm/vec3.hpp>
#include <cstdint>
#include <deque>
#include <random>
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
//
// As a `human` (always on the keys) it drives with a person's faults, so that what a real player
// meets shows in a run: it sees the bus `late` seconds late, so its steering overshoots; its
// idea of where the lane is wanders (a seeded random walk, up to `wander` metres to either side),
// so it touches kerbs and walls now and then; it plans its braking a little late; and it presses
// the stuck rescue's button when the game offers it, as a person would.
class LevelPilot {
 public:
  // On the keys the steering answers later, so turns are taken more gently.
  explicit LevelPilot(bool keys, bool human = false, std::uint32_t seed = 1);

  float cruise_kmh = 40.0f;
  float dwell = 2.0f;       // s stood still in a stop's zone before driving on
  float reaction = 0.25f;   // s between key decisions
  float late = 0.4f;        // s a human sees the bus late, from seeing to pressing
  float wander = 1.0f;      // m: the most a human's idea of the lane is off to either side (its error, overshoot and all, stays within about 1.5)

  // Before each engine step of `dt` seconds: reads the running scene and sets this step's keys
  // (DriveKeys::held with `keys`, else DriveInput::keyboard).
  void before_step(engine::Scene& scene, float dt);
  // Lets go of every key.
  void let_go();
  // What it is doing, for a report: "driving", "at a stop", "waiting for the way to clear", ...
  const std::string& doing() const { return doing_; }
  // Metres the bus stood off its way (right positive) when it last decided, for a report.
  float lateral_error() const { return lateral_error_; }
  // Times it pressed the stuck rescue's button.
  int rescues() const { return rescues_; }

 private:
  struct Mark {
    glm::vec3 at;
    float arc;   // metres along the level's road
    bool stop;   // a zone to stop in
  };
  // The route from the level's markers and zones, ahead of the bus.
  void plan(engine::Scene& scene, const engine::GameObject& bus);
  void next_leg();
  // Whether something stands in the way along the route ahead, within `half_width` of a line
  // `shift` metres to the right of it (its own lane's middle, narrower than the bus, by default:
  // the other lane's traffic is not in the way); `distance` gets how far off it is.
  bool blocked(engine::Scene& scene, const engine::GameObject& bus, const BusState& state, float shift = 0.0f,
               float half_width = 1.1f, float* distance = nullptr) const;
  // Metres the bus stands to the right of the route's line (left negative).
  float off_line(const engine::GameObject& bus, const BusState& state) const;
  DriveInput decide(engine::Scene& scene, const engine::GameObject& bus, const BusState& state, float dt);
  void press(const DriveInput& want, const BusState& state, float dt);
  // A human's view of the bus: as it was `late` seconds ago, shifted across by its wandering idea of the lane.
  BusState perceive(const BusState& now, float dt);
  void press_rescue(engine::Scene& scene);

  bool keys_;
  bool human_;
  std::mt19937 random_;
  std::deque<BusState> seen_;   // the bus's recent states, oldest first, for a human's late view
  float lane_error_ = 0.0f;     // m to the right of where the lane is that a human aims at
  float lane_drift_ = 0.0f;     // m/s: how its error is changing
  float focus_ = 0.0f;          // s left keeping to the lane's middle, past something close to its way
  int rescues_ = 0;
  float lateral_error_ = 0.0f;
  float waited_ = 0.0f;          // s stood waiting for the way to clear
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
