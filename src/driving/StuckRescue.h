// The way out when the bus is stuck: a hint on how to reverse, then a "back on the road" button.
#pragma once
#include <glm/vec3.hpp>

#include "driving/RouteMarkers.h"
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class RigidBody;
}  // namespace engine

namespace driving {

// The first time the player pushes and the bus stands still against something, `hint` shows for
// a few seconds. `button` shows after `offer_after` seconds of pushing while the bus stands or
// creeps (below `creep_kmh`), or of driving against the route (`wrong_way_after`); its press puts
// the bus on the route's line a few metres before where it last was on the road, facing along the
// road there, stopped. It sits under the on-screen controls, so while a staged scene has them
// (and the bus) it neither shows nor acts.
class StuckRescue : public engine::Component {
 public:
  static void describe(engine::Describe<StuckRescue>& d);
  engine::ObjRef hint;
  engine::ObjRef button;
  // The game's cover over the screen (its cut to black): from the frame a staged scene puts it up,
  // before it has taken the controls, the rescue neither shows nor acts.
  engine::ObjRef cover;
  float hint_after = 1.0f;    // s pushing without moving
  float hint_seconds = 5.0f;
  float offer_after = 5.0f;   // s pushing without getting anywhere
  float creep_kmh = 4.0f;     // below it, pushing gets the bus nowhere
  float wrong_way_after = 4.0f;  // s driving against the route
  float set_back = 5.0f;      // m before the place it left the road that the bus is put

  void start() override;
  void update() override;
  void on_disable() override;
  void back_on_road();  // the button's call

 private:
  engine::GameObject* bus() const;
  void show(engine::ObjRef& what, bool on);
  // Puts the bus down at `at` facing `ahead`, stopped, and ends the stuck spell.
  void set_down(engine::GameObject& bus, engine::RigidBody& rb, const glm::vec3& at, const glm::vec3& ahead);
  // Whether the player has the bus: the controls live, the bus not held, no cover up.
  bool players(const engine::RigidBody* rb) const;

  // The level's route, looked up again now and then (the level can change under it).
  const RouteMarkers& route();
  // Where the bus was last on the road: on the line's lane and heading along it.
  void note_on_road(const engine::GameObject& bus);

  mutable engine::ObjRef bus_;  // the last bus found, so a frame does not search the scene
  RouteMarkers route_;
  float route_age_ = 1e9f;   // s since the route was looked up
  float on_road_arc_ = -1e9f;  // m along the route where the bus was last on the road; none yet
  float wrong_way_ = 0.0f;   // s driving against the route
  float stuck_ = 0.0f;
  float hint_left_ = 0.0f;
  bool hinted_ = false;
};

}  // namespace driving
