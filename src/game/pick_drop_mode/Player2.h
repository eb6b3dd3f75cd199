// Player2: the vehicle component of the pick-and-drop mode, on the root of every bus template.
#pragma once
#include "engine/scene/Component.h"

namespace engine {
template <class C>
class Describe;
class RigidBody;
class Animator;
}  // namespace engine

class Gameplay2;

// Reacts to the zones and obstacles the bus meets ("Fail", "Pick", "Drop", "Fail_Drive") and runs
// the staged passenger scenes of the level on itself.
class Player2 : public engine::Component {
 public:
  static void describe(engine::Describe<Player2>& d);

  engine::CompRef<Gameplay2> manager;  // set by the controller right after the spawn
  engine::Array<engine::ObjRef> Sit_Passengers;
  engine::Array<engine::ObjRef> _bus_door;
  engine::MaterialRef Sky_Night;

  void start() override;
  void on_trigger_enter(engine::GameObject& other) override;
  void on_collision_enter(engine::GameObject& other) override;

 private:
  engine::Sequence DelayRigid();
  engine::Sequence crash(engine::ObjRef hit);
  // Opening pick-ups, named as the game names them: levels 3, 7 and 5.
  engine::Sequence Pick_L4();
  engine::Sequence Pick_L8();
  engine::Sequence Pick_L6();
  // Level 1's pick-up and drop-off zones.
  engine::Sequence Pick_L1();
  engine::Sequence Drop_L3();
  // The two drop-offs that the game calls Drop_L4, of levels 3 and 6.
  engine::Sequence Drop_L4_Level3();
  engine::Sequence Drop_L4_Level6();

  engine::RigidBody& body();
  engine::Animator& door();
  engine::GameObject& seated(std::size_t k);
  // Places the bus on a staged spot: its position, then its rotation, then frozen.
  void place_at(engine::GameObject& spot);
  void freeze(bool on);
};
