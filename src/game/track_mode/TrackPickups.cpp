// Player1's staged pick-ups: four at vehicle start, three at the pick-up zone.
#include "engine/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "game/track_mode/Gameplay1.h"
#include "game/track_mode/Player1.h"

// Level 3, at vehicle start: the bus waits at its stop while passenger 4/5 boards.
engine::Sequence Player1::Pick_L1_Start() {
  // The controls go off first and come back in the last step, so drive input is shut out for the
  // whole scene: 2 + 1 + 1 + 3 + 6.5 + 0.7 + 2 = 16.2 of waiting. Stopping the sequence part way
  // would leave them off.
  step([&] { manager->allconttrol->set_active(false); });
  co_await engine::wait(2);
  step([&] { manager->black_panel->set_active(true); });
  co_await engine::wait(1);
  // A kinematic body no longer answers to forces, so the bus cannot roll or sway while the
  // passenger boards. The switch happens under the black panel, and the last step has to undo it
  // or the bus stays frozen.
  step([&] { body().set_kinematic(true); });
  co_await engine::wait(1);
  step([&] {
    // No wait separates these four calls, so the panel lifts on a finished cut: drive camera off,
    // entry 4 gone and entry 5 in its place. The two entries are a pair and have to change
    // together.
    manager->black_panel->set_active(false);
    manager->drive_camera().set_enabled(false);
    manager->Passengers[4]->set_active(false);
    manager->Passengers[5]->set_active(true);
  });
  co_await engine::wait(3);
  step([&] {
    // The same Door source is played for opening and again for closing.
    manager->Door->play();
    set_door(true);
  });
  // This wait is the time the door stays open, so it has to cover the whole boarding; shortening
  // it shuts the door sooner.
  co_await engine::wait(6.5);
  step([&] {
    set_door(false);
    manager->Door->play();
  });
  // Leaves the closing door in view for a moment before the cut to black.
  co_await engine::wait(0.7);
  step([&] {
    // The boarding passenger is swapped for the seated set, child 0 of the group, in the same step
    // that brings the black panel up. The drive camera is already back during the black wait that
    // follows.
    manager->drive_camera().set_enabled(true);
    manager->Passengers[5]->set_active(false);
    group().child(0).set_active(true);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    // Physics and controls return in one step, so the player never has the controls while the bus
    // is still held.
    body().set_kinematic(false);
    manager->black_panel->set_active(false);
    manager->allconttrol->set_active(true);
    manager->InstructionPannels->child(3).set_active(true);
  });
}

// Level 5, at vehicle start: passenger 8/9, seated as set 4.
engine::Sequence Player1::Pick_L6() {
  // The order of steps is that of Pick_L1_Start, with the door open for 5.5 instead of 6.5, which
  // makes 15.2 of waiting in all.
  step([&] { manager->allconttrol->set_active(false); });
  co_await engine::wait(2);
  step([&] { manager->black_panel->set_active(true); });
  co_await engine::wait(1);
  step([&] { body().set_kinematic(true); });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drive_camera().set_enabled(false);
    // Passenger pairs follow the level number with a shift: level 3 uses 4/5, level 5 uses 8/9 and
    // level 7 uses 12/13, so the first index is 2 * (level - 1).
    manager->Passengers[8]->set_active(false);
    manager->Passengers[9]->set_active(true);
  });
  co_await engine::wait(3);
  step([&] {
    manager->Door->play();
    set_door(true);
  });
  co_await engine::wait(5.5);
  step([&] {
    set_door(false);
    manager->Door->play();
  });
  co_await engine::wait(0.7);
  step([&] {
    manager->Passengers[9]->set_active(false);
    manager->drive_camera().set_enabled(true);
    group().child(4).set_active(true);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    body().set_kinematic(false);
    manager->black_panel->set_active(false);
    manager->allconttrol->set_active(true);
    // The panel index is not the level number here: level 5 shows child 6, while level 3 shows
    // child 3.
    manager->InstructionPannels->child(6).set_active(true);
  });
}

// Level 6, at vehicle start: passenger 10/11 with a shorter boarding shot; two sets seated.
engine::Sequence Player1::Pick_L7() {
  step([&] { manager->allconttrol->set_active(false); });
  co_await engine::wait(2);
  step([&] { manager->black_panel->set_active(true); });
  co_await engine::wait(1);
  step([&] { body().set_kinematic(true); });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drive_camera().set_enabled(false);
    manager->Passengers[10]->set_active(false);
    manager->Passengers[11]->set_active(true);
  });
  // One less than the 3 waited in Pick_L6, which brings the total down to 14.2.
  co_await engine::wait(2);
  step([&] {
    manager->Door->play();
    set_door(true);
  });
  co_await engine::wait(5.5);
  step([&] {
    set_door(false);
    manager->Door->play();
  });
  co_await engine::wait(0.7);
  step([&] {
    manager->Passengers[11]->set_active(false);
    manager->drive_camera().set_enabled(true);
    // Both seated sets appear under the same black panel, although a single boarding figure was
    // shown.
    group().child(4).set_active(true);
    group().child(0).set_active(true);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    body().set_kinematic(false);
    manager->black_panel->set_active(false);
    manager->allconttrol->set_active(true);
    manager->InstructionPannels->child(7).set_active(true);
  });
}

// Level 7, at vehicle start: passenger 12/13, seated as set 4.
engine::Sequence Player1::Pick_L8() {
  // Timings and seated set match Pick_L6; the passenger pair and the instruction panel are what
  // differ.
  step([&] { manager->allconttrol->set_active(false); });
  co_await engine::wait(2);
  step([&] { manager->black_panel->set_active(true); });
  co_await engine::wait(1);
  step([&] { body().set_kinematic(true); });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drive_camera().set_enabled(false);
    manager->Passengers[12]->set_active(false);
    manager->Passengers[13]->set_active(true);
  });
  co_await engine::wait(3);
  step([&] {
    manager->Door->play();
    set_door(true);
  });
  co_await engine::wait(5.5);
  step([&] {
    set_door(false);
    manager->Door->play();
  });
  co_await engine::wait(0.7);
  step([&] {
    manager->Passengers[13]->set_active(false);
    manager->drive_camera().set_enabled(true);
    group().child(4).set_active(true);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    body().set_kinematic(false);
    manager->black_panel->set_active(false);
    manager->allconttrol->set_active(true);
    manager->InstructionPannels->child(8).set_active(true);
  });
}

// Level 0, at the pick-up zone: the bus is put at spot 0 while passenger 0/1 boards.
engine::Sequence Player1::Pick_L1_Zone() {
  step([&] {
    // Black comes at once, without the lead-in wait of 2 that the vehicle-start scenes have.
    manager->black_panel->set_active(true);
    manager->allconttrol->set_active(false);
  });
  co_await engine::wait(1);
  step([&] {
    // Child 0 of the level object goes and the bus is moved while the screen is black, so the jump
    // to the spot is not seen. Child 1 takes over in the last step.
    manager->level_object().child(0).set_active(false);
    place_at(0);
  });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drive_camera().set_enabled(false);
    manager->Passengers[0]->set_active(false);
    manager->Passengers[1]->set_active(true);
  });
  co_await engine::wait(3);
  step([&] {
    manager->Door->play();
    set_door(true);
  });
  co_await engine::wait(6.5);
  step([&] {
    set_door(false);
    manager->Door->play();
  });
  co_await engine::wait(0.7);
  step([&] {
    manager->drive_camera().set_enabled(true);
    manager->Passengers[1]->set_active(false);
    group().child(0).set_active(true);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    // This method clears kinematic without setting it itself, so the bus is free to drive again
    // even if it was held still on the way here.
    body().set_kinematic(false);
    manager->level_object().child(1).set_active(true);
    manager->black_panel->set_active(false);
    manager->allconttrol->set_active(true);
    manager->InstructionPannels->child(0).set_active(true);
  });
}

// Level 4, at the pick-up zone: spot 5, passenger 6/7; the controls are left as they are.
engine::Sequence Player1::Pick_L4() {
  // Nothing in this sequence touches allconttrol, so there is no matching switch-on at the end
  // either.
  step([&] { manager->black_panel->set_active(true); });
  co_await engine::wait(1);
  step([&] {
    manager->level_object().child(0).set_active(false);
    // The spot index is separate from the level number: level 0 uses spot 0, level 1 spot 2 and
    // level 4 spot 5.
    place_at(5);
  });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drive_camera().set_enabled(false);
    manager->Passengers[6]->set_active(false);
    manager->Passengers[7]->set_active(true);
  });
  co_await engine::wait(3);
  step([&] {
    manager->Door->play();
    set_door(true);
  });
  co_await engine::wait(6.5);
  step([&] {
    set_door(false);
    manager->Door->play();
  });
  co_await engine::wait(0.7);
  step([&] {
    manager->drive_camera().set_enabled(true);
    manager->Passengers[7]->set_active(false);
    group().child(0).set_active(true);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    body().set_kinematic(false);
    manager->level_object().child(1).set_active(true);
    manager->black_panel->set_active(false);
    manager->InstructionPannels->child(5).set_active(true);
  });
}

// Level 1, at the pick-up zone: spot 2, passenger 2/3, and the level ends with the boarding.
engine::Sequence Player1::Pick_L2() {
  step([&] {
    // These controls are not switched back on in this method, because the scene runs straight into
    // the level's completion.
    manager->allconttrol->set_active(false);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  step([&] {
    manager->level_object().child(0).set_active(false);
    place_at(2);
  });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drive_camera().set_enabled(false);
    manager->Passengers[2]->set_active(false);
    manager->Passengers[3]->set_active(true);
  });
  co_await engine::wait(3);
  step([&] {
    manager->Door->play();
    set_door(true);
  });
  co_await engine::wait(6.5);
  step([&] {
    set_door(false);
    manager->Door->play();
  });
  co_await engine::wait(0.7);
  step([&] {
    manager->drive_camera().set_enabled(true);
    manager->Passengers[3]->set_active(false);
    group().child(0).set_active(true);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(2);
  step([&] {
    body().set_kinematic(false);
    manager->black_panel->set_active(false);
    // Completion starts as its own sequence once the bus is released and the black panel is gone.
    // Child 1 of the level object and an instruction panel are not shown, as no drive follows.
    start_sequence(manager->complete());
  });
}
