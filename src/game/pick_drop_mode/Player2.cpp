// Player2: the vehicle component of the pick-and-drop mode, on the root of every bus template.
#include "game/pick_drop_mode/Player2.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "game/core/FailReason.h"
#include "game/front_end/LevelSelection.h"
#include "game/pick_drop_mode/Gameplay2.h"

// Turns what the bus touches into level events and plays the passenger scenes. start seats
// passengers or begins an opening pick-up according to LevelSelection::LevelNo; later the trigger
// zones start a pick-up, a drop-off or the end of the level, and collisions go through crash. The
// sequences work on objects held by the controller, so manager must be set before start runs.
// Raised drag slows the bus and freeze pins it while a scene plays, and the black panel hides
// jumps of the bus and changes of camera. Results go back through manager->fail and
// manager->complete.
void Player2::describe(engine::Describe<Player2>& d) {
  d.field("manager", &Player2::manager)
      .field("Sit_Passengers", &Player2::Sit_Passengers)
      .field("_bus_door", &Player2::_bus_door)
      .field("Sky_Night", &Player2::Sky_Night);
}

BUSLINE_COMPONENT(Player2)

engine::RigidBody& Player2::body() {
  auto* rb = object().get<engine::RigidBody>();
  if (!rb) engine::missing("Player2 rigid body", "the vehicle has no rigid body");
  return *rb;
}

// Only the first entry of _bus_door is used, so the array must not be empty. The sequences set
// this animator's "door" flag to true to open and false to close.
engine::Animator& Player2::door() {
  auto* an = _bus_door[0]->get<engine::Animator>();
  if (!an) engine::missing(_bus_door[0].label, "the door has no animator");
  return *an;
}

// The passengers shown inside the bus are children of the first Sit_Passengers entry, and k is the
// child's position there. Reordering those children changes who appears on which level.
engine::GameObject& Player2::seated(std::size_t k) { return Sit_Passengers[0]->child(k); }

// A kinematic body ignores forces and gravity, so the bus stays where it is until freeze(false).
void Player2::freeze(bool on) { body().set_kinematic(on); }

// MyPlayer is this bus. It is left frozen, so a scene that gives control back must call
// freeze(false), as Pick_L1 does; Drop_L3 ends the level and leaves it pinned.
void Player2::place_at(engine::GameObject& spot) {
  manager->MyPlayer->set_position(spot.position());
  manager->MyPlayer->set_rotation(spot.rotation());
  freeze(true);
}

void Player2::start() {
  const int n = LevelSelection::LevelNo;
  // Level 2 starts with its passenger aboard, as do 8 and 9 with another one, since these levels
  // have no pick-up scene.
  if (n == 2) seated(0).set_active(true);
  if (n == 8 || n == 9) seated(4).set_active(true);
  // Levels 3, 5 and 7 open with a pick-up. The drag holds the bus back during the first 2 s, until
  // DelayRigid clears it, while the pick-up sequence runs alongside.
  if (n == 3) {
    body().set_drag(6);
    start_sequence(DelayRigid());
    start_sequence(Pick_L4());
  }
  if (n == 7) {
    body().set_drag(6);
    start_sequence(DelayRigid());
    start_sequence(Pick_L8());
  }
  if (n == 5) {
    body().set_drag(6);
    start_sequence(DelayRigid());
    start_sequence(Pick_L6());
  }
  engine::set_time_scale(1);
  engine::eng().platform().target_frame_rate = 0;
}

// Sets the drag to 0, not to the value it had before, so a template with its own drag would lose
// it here.
engine::Sequence Player2::DelayRigid() {
  co_await engine::wait(2);
  step([&] { body().set_drag(0); });
}

void Player2::on_trigger_enter(engine::GameObject& other) {
  const int n = LevelSelection::LevelNo;
  if (other.tag == "Fail") {
    // The reason is noted before fail is called, as it also is at the end of crash.
    FailReason::note(other);
    manager->fail();
  }
  if (other.tag == "Pick") {
    if (n == 4) manager->Anim[0]->set_enabled(true);
    if (n == 5) manager->Anim[1]->set_enabled(true);
    // Only level 1 has its pick-up in a zone. The zone is destroyed first so that the bus cannot
    // set it off again when Pick_L1 moves it.
    if (n == 1) {
      engine::destroy(other);
      body().set_drag(6);
      start_sequence(DelayRigid());
      start_sequence(Pick_L1());
    }
  }
  if (other.tag == "Drop") {
    // Levels 1, 3 and 6 play a drop-off scene of their own, which starts complete when it is over.
    // DelayRigid is not started for them, so the drag of 6 stays on through the scene.
    if (n == 1) {
      engine::destroy(other);
      body().set_drag(6);
      start_sequence(Drop_L3());
    }
    if (n == 3) {
      engine::destroy(other);
      body().set_drag(6);
      start_sequence(Drop_L4_Level3());
    }
    if (n == 6) {
      engine::destroy(other);
      body().set_drag(6);
      start_sequence(Drop_L4_Level6());
    }
    // The other levels finish on arrival: victory shows after 0.01 s and the result panel about 3
    // s after that, while the drag is cleared at 2 s.
    if (n == 0 || n == 2 || n == 4 || n == 5 || n == 7 || n == 8 || n == 9) {
      manager->allconttrol->set_active(false);
      engine::destroy(other);
      body().set_drag(6);
      start_sequence(manager->complete());
      start_sequence(DelayRigid());
    }
  }
}

// There is no check of the tag here, so any contact makes a sound; the tag matters only at the end
// of crash.
void Player2::on_collision_enter(engine::GameObject& other) { start_sequence(crash(engine::ObjRef(&other))); }

// One crash: its sound now, the level's sound off for 20 s, and a "Fail_Drive" crash fails the
// level only when the routine ends, 22 s later.
engine::Sequence Player2::crash(engine::ObjRef hit) {
  hit.label = "Player2 collision";
  step([&] { manager->Sound[static_cast<std::size_t>(manager->Audio)]->play(); });
  co_await engine::wait(2);
  step([&] { manager->manage_Sound->set_active(false); });
  co_await engine::wait(20);
  step([&] {
    manager->manage_Sound->set_active(true);
    // The index moves on only now, so crashes within the same 22 s share a sound: with Audio at 2,
    // hits at 0 s and 5 s both play sound 2. After 4 it returns to 0.
    manager->Audio += 1;
    if (manager->Audio >= 5) manager->Audio = 0;
    if (hit->tag == "Fail_Drive") {
      FailReason::note(*hit);
      manager->fail();
    }
  });
}

// Controls go at 0 s, the screen turns black at 2 s, the bus is frozen at 3 s and the scene shows
// from 4 s. The door is open from 7 to 12.5 s, and the player drives again at 15.2 s.
engine::Sequence Player2::Pick_L4() {
  step([&] { manager->allconttrol->set_active(false); });
  co_await engine::wait(2);
  step([&] { manager->black_panel->set_active(true); });
  co_await engine::wait(1);
  step([&] { freeze(true); });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drv_camera().set_enabled(false);
    manager->Passengers[2]->set_active(false);
    manager->Passengers[3]->set_active(true);
  });
  co_await engine::wait(3);
  step([&] {
    manager->Door->play();
    door().set_bool("door", true);
  });
  co_await engine::wait(5.5);
  step([&] {
    door().set_bool("door", false);
    manager->Door->play();
  });
  co_await engine::wait(0.7);
  // The waiting figures outside are swapped for the seated one in the same step that brings up the
  // black panel, so the change is covered.
  step([&] {
    manager->drv_camera().set_enabled(true);
    manager->Passengers[3]->set_active(false);
    seated(5).set_active(true);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    freeze(false);
    manager->black_panel->set_active(false);
    manager->allconttrol->set_active(true);
    manager->InstructionPannels->child(3).set_active(true);
  });
}

// Follows the same timing as Pick_L4, 15.2 s in all, with level 7's passengers, seat and
// instruction panel. A change to the timing of one probably belongs in the other too.
engine::Sequence Player2::Pick_L8() {
  step([&] { manager->allconttrol->set_active(false); });
  co_await engine::wait(2);
  step([&] { manager->black_panel->set_active(true); });
  co_await engine::wait(1);
  step([&] { freeze(true); });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drv_camera().set_enabled(false);
    manager->Passengers[5]->set_active(false);
    manager->Passengers[6]->set_active(true);
  });
  co_await engine::wait(3);
  step([&] {
    manager->Door->play();
    door().set_bool("door", true);
  });
  co_await engine::wait(5.5);
  step([&] {
    door().set_bool("door", false);
    manager->Door->play();
  });
  co_await engine::wait(0.7);
  step([&] {
    manager->drv_camera().set_enabled(true);
    manager->Passengers[6]->set_active(false);
    seated(4).set_active(true);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    freeze(false);
    manager->black_panel->set_active(false);
    manager->allconttrol->set_active(true);
    manager->InstructionPannels->child(7).set_active(true);
  });
}

// Skips the black lead-in of the other opening pick-ups: the bus is frozen and the camera switched
// at once. The door opens at 3 s and control returns at 3 + 5.5 + 0.7 + 2 = 11.2 s.
engine::Sequence Player2::Pick_L6() {
  step([&] {
    manager->allconttrol->set_active(false);
    freeze(true);
    manager->drv_camera().set_enabled(false);
    manager->Passengers[4]->set_active(true);
  });
  co_await engine::wait(3);
  step([&] {
    manager->Door->play();
    door().set_bool("door", true);
  });
  co_await engine::wait(5.5);
  step([&] {
    door().set_bool("door", false);
    manager->Door->play();
  });
  co_await engine::wait(0.7);
  step([&] {
    manager->drv_camera().set_enabled(true);
    manager->Passengers[4]->set_active(false);
    seated(5).set_active(true);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    freeze(false);
    manager->black_panel->set_active(false);
    manager->allconttrol->set_active(true);
    manager->InstructionPannels->child(5).set_active(true);
  });
}

engine::Sequence Player2::Pick_L1() {
  step([&] { manager->black_panel->set_active(true); });
  co_await engine::wait(1);
  // Done one second into the black screen, so the jump to the staged spot is not seen. The drag is
  // cleared at 2 s, while the bus is already frozen, and it is free to drive when released at 13.2
  // s.
  step([&] {
    manager->level_root().child(0).set_active(false);
    place_at(*manager->dmmy_Pos[0]);
  });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drv_camera().set_enabled(false);
    manager->Passengers[0]->set_active(false);
    manager->Passengers[1]->set_active(true);
  });
  co_await engine::wait(3);
  step([&] {
    manager->Door->play();
    door().set_bool("door", true);
  });
  co_await engine::wait(5.5);
  step([&] {
    door().set_bool("door", false);
    manager->Door->play();
  });
  co_await engine::wait(0.7);
  step([&] {
    manager->drv_camera().set_enabled(true);
    manager->Passengers[1]->set_active(false);
    seated(0).set_active(true);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    freeze(false);
    // Child 0 of the level root was switched off at the start of the scene; child 1 takes its
    // place for the drive to the drop-off.
    manager->level_root().child(1).set_active(true);
    manager->black_panel->set_active(false);
    manager->InstructionPannels->child(0).set_active(true);
  });
}

engine::Sequence Player2::Drop_L3() {
  step([&] {
    manager->allconttrol->set_active(false);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  step([&] { place_at(*manager->dmmy_Pos[1]); });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drv_camera().set_enabled(false);
    // Seat 0 was filled by Pick_L1. It is swapped for child 1 as the door opens, and that one is
    // hidden later behind the black panel.
    seated(1).set_active(true);
    seated(0).set_active(false);
    manager->Door->play();
    door().set_bool("door", true);
  });
  co_await engine::wait(5);
  step([&] {
    door().set_bool("door", false);
    manager->Door->play();
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  step([&] {
    manager->drv_camera().set_enabled(true);
    seated(1).set_active(false);
  });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drv_cam->child(0).set_active(false);
    // Reached 9 s after the zone was entered, so the result panel follows at about 12 s.
    start_sequence(manager->complete());
  });
}

// Child 0 of the level root is the drop-off scene on this level. It shows from 2 to 10 s, after
// which the level completes.
engine::Sequence Player2::Drop_L4_Level3() {
  step([&] {
    manager->allconttrol->set_active(false);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    manager->black_panel->set_active(false);
    manager->level_root().child(0).set_active(true);
  });
  co_await engine::wait(8);
  step([&] {
    manager->level_root().child(0).set_active(false);
    manager->drv_camera().set_enabled(true);
    start_sequence(manager->complete());
  });
}

// Uses child 1, because child 0 was the opening cutscene on level 6. The scene runs for 11.3 s
// after 2 s of black, so complete starts at 13.3 s.
engine::Sequence Player2::Drop_L4_Level6() {
  step([&] {
    manager->allconttrol->set_active(false);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    manager->black_panel->set_active(false);
    manager->level_root().child(1).set_active(true);
  });
  co_await engine::wait(11.3);
  step([&] {
    manager->level_root().child(1).set_active(false);
    manager->drv_camera().set_enabled(true);
    start_sequence(manager->complete());
  });
}
