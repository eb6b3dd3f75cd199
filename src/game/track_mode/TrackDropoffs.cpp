// Player1's staged drop-offs of levels 0, 2, 3, 6 and 9; each ends by starting the completion flow.
#include "engine/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "game/front_end/LevelSelection1.h"
#include "game/track_mode/Gameplay1.h"
#include "game/track_mode/Player1.h"

// Level 0: spot 1; the level's child 1 (the way to this stop) goes.
engine::Sequence Player1::Drop_L1() {
  // All the drop-offs in this group open this way: controls off and screen black, the bus moved 1
  // s later while nothing can be seen, and the picture back after another second. The names count
  // levels from 1, so Drop_L1 serves level 0.
  step([&] {
    manager->allconttrol->set_active(false);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  step([&] {
    manager->level_object().child(1).set_active(false);
    // The zone left the bus at drag 6 with no timer, and from here it is also kinematic, so it
    // stands still through the whole scene.
    place_at(1);
  });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    // Only the camera component is disabled; the rig and its children stay active.
    manager->drive_camera().set_enabled(false);
    // Child 1 of the group takes the place of the seated set, child 0, in a single step, so the
    // passengers are not shown twice.
    group().child(1).set_active(true);
    group().child(0).set_active(false);
    manager->Door->play();
    set_door(true);
  });
  co_await engine::wait(5);
  step([&] {
    set_door(false);
    manager->Door->play();
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  step([&] {
    // The camera and the figures change while the black panel is still up, one second before it
    // lifts, so the switch is not seen.
    manager->drive_camera().set_enabled(true);
    group().child(1).set_active(false);
  });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    // Completion starts last, 9 s after the zone was hit: 1 + 1 + 5 + 1 + 1. Player1 starts it, so
    // it runs on the bus.
    start_sequence(manager->complete());
  });
}

// Level 2: spot 3; the camera rig's effect holder 0 goes at the end.
engine::Sequence Player1::Drop_L3() {
  step([&] {
    manager->allconttrol->set_active(false);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  // Spots are indexes into the controller's dmmy_Pos, which therefore needs at least four entries
  // for this level.
  step([&] { place_at(3); });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drive_camera().set_enabled(false);
    group().child(1).set_active(true);
    group().child(0).set_active(false);
    manager->Door->play();
    set_door(true);
  });
  co_await engine::wait(5);
  step([&] {
    set_door(false);
    manager->Door->play();
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  step([&] {
    manager->drive_camera().set_enabled(true);
    group().child(1).set_active(false);
  });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    // Gameplay1::complete does not touch the rig's effects, so they are put away here before it
    // starts.
    manager->drv_cam->child(0).set_active(false);
    start_sequence(manager->complete());
  });
}

// Level 3: spot 4; night falls, and the level's child 0 (its night shot) shows for 15 s.
engine::Sequence Player1::Drop_L4() {
  step([&] {
    manager->allconttrol->set_active(false);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  step([&] { place_at(4); });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    // The sky changes in the step that lifts the black panel, so the passengers already leave
    // under it.
    engine::current_scene().sky = Sky_Night.name;
    manager->drive_camera().set_enabled(false);
    // This level swaps child 0 for child 2, where levels 0 and 2 use child 1; the same child must
    // be hidden again below.
    group().child(2).set_active(true);
    group().child(0).set_active(false);
    manager->InstructionPannels->child(4).set_active(true);
    manager->Door->play();
    set_door(true);
  });
  co_await engine::wait(5);
  step([&] {
    set_door(false);
    manager->Door->play();
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  // The driving camera stays disabled here, unlike in the other drop-offs at this point, because
  // the level's own shot follows directly. The instruction panel goes in the same step and does
  // not cover that shot.
  step([&] {
    group().child(2).set_active(false);
    manager->InstructionPannels->child(4).set_active(false);
    manager->level_object().child(0).set_active(true);
    manager->black_panel->set_active(false);
    // Replaces the 0.5 grey that the build gave this level. Nothing in this sequence restores it,
    // so the completion panels also appear over the dark scene.
    engine::current_scene().ambient = {0.0f, 0.0f, 0.0f, 1.0f};
  });
  co_await engine::wait(15);
  step([&] {
    // The shot goes off and the driving camera comes on together, 23 s after the zone was hit (1 +
    // 1 + 5 + 1 + 15).
    manager->level_object().child(0).set_active(false);
    manager->drive_camera().set_enabled(true);
    start_sequence(manager->complete());
  });
}

// Level 6: spot 6; the door stays open 12 s while both seated sets leave.
engine::Sequence Player1::Drop_L7() {
  step([&] {
    manager->allconttrol->set_active(false);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  step([&] { place_at(6); });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drive_camera().set_enabled(false);
    // Two seated sets, children 0 and 4, are replaced by the single child 3, so both must be
    // hidden here or one would remain in its seats.
    group().child(0).set_active(false);
    group().child(4).set_active(false);
    group().child(3).set_active(true);
    manager->Door->play();
    set_door(true);
  });
  co_await engine::wait(12);
  step([&] {
    set_door(false);
    manager->Door->play();
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  step([&] {
    manager->drive_camera().set_enabled(true);
    // Hidden under black like the other leaving figures. Completion follows a second later, 16 s
    // after the start.
    group().child(3).set_active(false);
  });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    start_sequence(manager->complete());
  });
}

// Level 9: spot 7, as level 6, then the level's closing shot (child 1) for 10 s.
engine::Sequence Player1::Drop_L10() {
  step([&] {
    manager->allconttrol->set_active(false);
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  step([&] { place_at(7); });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    manager->drive_camera().set_enabled(false);
    // Player1::start showed children 0 and 4 on this level, so these two lines undo exactly that.
    group().child(0).set_active(false);
    group().child(4).set_active(false);
    group().child(3).set_active(true);
    manager->Door->play();
    set_door(true);
  });
  co_await engine::wait(12);
  step([&] {
    set_door(false);
    manager->Door->play();
    manager->black_panel->set_active(true);
  });
  co_await engine::wait(1);
  step([&] {
    manager->drive_camera().set_enabled(true);
    group().child(3).set_active(false);
  });
  co_await engine::wait(1);
  step([&] {
    manager->black_panel->set_active(false);
    // The step before switched the driving camera on, so it has to be disabled again before the
    // closing shot can take over.
    manager->drive_camera().set_enabled(false);
    manager->level_object().child(1).set_active(true);
  });
  co_await engine::wait(10);
  step([&] {
    // The view returns to the driving camera before completion starts, so the victory panel does
    // not appear over the closing shot. The whole scene takes 26 s: 16 as on level 6, then 10.
    manager->drive_camera().set_enabled(true);
    manager->level_object().child(1).set_active(false);
    start_sequence(manager->complete());
  });
}
