// Player1: the track-mode bus: the level's rules at its zones and obstacles, and its staged scenes.
#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class RigidBody;
}  // namespace engine

class Gameplay1;

// On every track-mode bus template. The controller spawns the bus, writes itself into `manager`,
// and from then on this component decides, by the chosen level, what the vehicle start, each zone
// and each collision do. The passenger pick-ups and drop-offs are its own timed sequences
// (TrackPickups.cpp, TrackDropoffs.cpp), hosted here like every sequence it starts.
class Player1 : public engine::Component {
 public:
  static void describe(engine::Describe<Player1>& d);

  engine::CompRef<Gameplay1> manager;
  engine::Array<engine::ObjRef> Sit_Passengers;  // entry 0: the seated passengers, one child per set
  engine::Array<engine::ObjRef> _bus_door;       // entry 0: the door, whose animator has "door"
  engine::MaterialRef Sky_Night;

  void start() override;
  void on_trigger_enter(engine::GameObject& other) override;
  void on_trigger_stay(engine::GameObject& other) override;
  void on_trigger_exit(engine::GameObject& other) override;
  void on_collision_enter(engine::GameObject& other) override;

 private:
  engine::Sequence DelayRigid();
  // One per collision: the crash sound, then the sound holder muted for 20 s, then the next sound.
  engine::Sequence collision(std::string other_tag);

  // Pick-ups at vehicle start (levels 3, 5, 6, 7) and at the pick-up zone (levels 0, 4, 1).
  engine::Sequence Pick_L1_Start();
  engine::Sequence Pick_L6();
  engine::Sequence Pick_L7();
  engine::Sequence Pick_L8();
  engine::Sequence Pick_L1_Zone();
  engine::Sequence Pick_L4();
  engine::Sequence Pick_L2();
  // Drop-offs of levels 0, 2, 3, 6 and 9.
  engine::Sequence Drop_L1();
  engine::Sequence Drop_L3();
  engine::Sequence Drop_L4();
  engine::Sequence Drop_L7();
  engine::Sequence Drop_L10();

  // Drag 6, back to 0 after 2 s.
  void slow_down();
  // Drag 6 and no DelayRigid: a drop-off holds the bus from here.
  void brake();
  engine::RigidBody& body();
  // The staged-scene terms: the passenger group, the door, placement spot k.
  engine::GameObject& group();
  void set_door(bool open);
  void place_at(std::size_t spot);
};
