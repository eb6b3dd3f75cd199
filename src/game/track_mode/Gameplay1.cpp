// Gameplay1: scene start, the build of the chosen level, and the fail, pause, completion and
// leaving flows of the track mode.
#include "game/track_mode/Gameplay1.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "game/core/Progress.h"
#include "game/core/Screens.h"
#include "game/front_end/LevelSelection1.h"
#include "game/front_end/Mainmenu.h"
#include "game/front_end/VehicleSelection.h"
#include "game/track_mode/Player1.h"

using engine::eng;

// Runs one track level from the loading panel to the end panels. The start step sets the view
// distance and schedules the build, which spawns the bus, links its Player1 back to this
// controller and then branches on LevelSelection1::LevelNo. The end flows share one shape: show a
// first panel, wait 3 s in a sequence, then swap in the final panel. Fail and pause also freeze
// the time scale there, and resume, restart and Home set it back to 1.
void Gameplay1::describe(engine::Describe<Gameplay1>& d) {
  d.field("strtpos", &Gameplay1::strtpos)
      .field("Players", &Gameplay1::Players)
      .field("Levels", &Gameplay1::Levels)
      .field("dmmy_Pos", &Gameplay1::dmmy_Pos)
      .field("prefab_Lvl", &Gameplay1::prefab_Lvl)
      .field("Passengers", &Gameplay1::Passengers)
      .field("MyPlayer", &Gameplay1::MyPlayer)
      .field("InstructionPannels", &Gameplay1::InstructionPannels)
      .field("allconttrol", &Gameplay1::allconttrol)
      .field("drv_cam", &Gameplay1::drv_cam)
      .field("advertisementpannel", &Gameplay1::advertisementpannel)
      .field("loose", &Gameplay1::loose)
      .field("black_panel", &Gameplay1::black_panel)
      .field("start_Loading", &Gameplay1::start_Loading)
      .field("failp", &Gameplay1::failp)
      .field("pausep", &Gameplay1::pausep)
      .field("victory", &Gameplay1::victory)
      .field("completep", &Gameplay1::completep)
      .field("Env", &Gameplay1::Env)
      .field("Traffic", &Gameplay1::Traffic)
      .field("manage_Sound", &Gameplay1::manage_Sound)
      .field("TotalCoins", &Gameplay1::TotalCoins)
      .field("Horn", &Gameplay1::Horn)
      .field("Door", &Gameplay1::Door)
      .field("myCamera", &Gameplay1::myCamera)
      .field("Sound", &Gameplay1::Sound)
      .field("Audio", &Gameplay1::Audio);
  // The build is scheduled and cancelled by the string "Levelss", so a rename has to change this
  // entry and both of those calls together.
  d.method("Levelss", &Gameplay1::Levelss)
      .method("fail", &Gameplay1::fail)
      .method("pause", &Gameplay1::pause)
      .method("resume", &Gameplay1::resume)
      .method("restart", &Gameplay1::restart)
      .method("next", &Gameplay1::next)
      .method("Home", &Gameplay1::Home)
      .method("Levelbtn", &Gameplay1::Levelbtn)
      .method("adsshow", &Gameplay1::adsshow);
}

// LevelNo is used as an index without a check, so it must lie from 0 to the length of Levels minus
// 1.
engine::GameObject& Gameplay1::level_object() { return *Levels[static_cast<std::size_t>(LevelSelection1::LevelNo)]; }

// Hands out only the camera component. Disabling it leaves the rig object active, so the effect
// children of drv_cam can still be switched on their own.
engine::Camera& Gameplay1::drive_camera() {
  auto* cam = drv_cam->get<engine::Camera>();
  if (!cam) engine::missing(drv_cam.label, "the driving camera rig has no camera");
  return *cam;
}

void Gameplay1::start() {
  engine::set_time_scale(1);
  // Picks the first crash sound, index 0 to 4. Player1::collision steps the same index and wraps
  // it after 4, so Sound needs five entries.
  Audio = engine::random_range(0, 5);
  // A camfar other than 0, 1 or 2 matches none of these tests and leaves the far plane as the
  // scene set it.
  if (Mainmenu::camfar == 0) myCamera->far_clip = 80;
  if (Mainmenu::camfar == 1) myCamera->far_clip = 120;
  if (Mainmenu::camfar == 2) myCamera->far_clip = 150;
  start_Loading->set_active(true);
  invoke("Levelss", 3);
  eng().platform().sleep_timeout = game::kNeverSleep;
  eng().adverts().hide_banners();
  eng().adverts().show_top_left();
  eng().analytics().log_event("USER ENTERED IN GAMEPLAY");
}

void Gameplay1::spawn_traffic() {
  if (Mainmenu::camfar == 1 || Mainmenu::camfar == 2) engine::spawn(Traffic);
}

// LevelNo indexes strtpos, Levels and prefab_Lvl alike, so the three arrays must stay in step. A
// level above 9 would get its bus and level object but none of the spawned parts, since no branch
// takes it.
void Gameplay1::Levelss() {
  const int level = LevelSelection1::LevelNo;
  const auto n = static_cast<std::size_t>(level);
  cancel_invoke("Levelss");
  start_Loading->set_active(false);
  MyPlayer = engine::spawn(Players[static_cast<std::size_t>(VehicleSelection::_index)]);
  MyPlayer->set_position(strtpos[n]->position());
  MyPlayer->set_rotation(strtpos[n]->rotation());
  auto* player = MyPlayer->get<Player1>();
  if (!player) engine::missing(Players.label, "the spawned vehicle has no Player1");
  // Player1 reads manager in its start on levels 8 and 9 and in its zone handlers, so the link
  // must be made before any of those run.
  player->manager = *this;
  Levels[n]->set_active(true);

  if (level == 0) {
    allconttrol->set_active(true);
    engine::spawn(prefab_Lvl[n]);
    engine::spawn(Env);
    spawn_traffic();
    level_object().child(0).set_active(true);
    level_object().child(1).set_active(false);
  } else if (level == 1) {
    engine::spawn(prefab_Lvl[n]);
    engine::spawn(Env);
    spawn_traffic();
    InstructionPannels->child(1).set_active(true);
  } else if (level == 2) {
    engine::spawn(prefab_Lvl[n]);
    engine::spawn(Env);
    spawn_traffic();
    InstructionPannels->child(2).set_active(true);
  } else if (level == 3) {
    engine::spawn(prefab_Lvl[n]);
    engine::spawn(Env);
    spawn_traffic();
    // Half-bright ambient for this level only. It belongs to the scene, not to a level object, and
    // Player1::Drop_L4 later takes it down to black.
    engine::current_scene().ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    drv_cam->child(0).set_active(true);
  } else if (level == 4) {
    // The one branch that does not call spawn_traffic, so the Traffic template is not spawned here
    // on any tier.
    allconttrol->set_active(true);
    engine::spawn(prefab_Lvl[n]);
    engine::spawn(Env);
    level_object().child(0).set_active(true);
    level_object().child(1).set_active(false);
  } else if (level == 5 || level == 6 || level == 7 || level == 9) {
    // Nothing more is staged here: Player1::start begins the pick-ups of levels 5, 6 and 7 and
    // shows the panel of level 9.
    engine::spawn(prefab_Lvl[n]);
    engine::spawn(Env);
    spawn_traffic();
  } else if (level == 8) {
    engine::spawn(prefab_Lvl[n]);
    engine::spawn(Env);
    spawn_traffic();
    start_sequence(Start_L9());
  }
}

// The opening of level 8: the level's own shot for 10 s, a black cut, then the controls.
engine::Sequence Gameplay1::Start_L9() {
  // The driving camera goes off in the same step that shows the level's child 0, and the last step
  // reverses both under the black panel's removal. Control returns 12 s after the start: 10 s of
  // shot and 2 s of black.
  step([&] {
    allconttrol->set_active(false);
    drive_camera().set_enabled(false);
    level_object().child(0).set_active(true);
  });
  co_await engine::wait(10);
  step([&] { black_panel->set_active(true); });
  co_await engine::wait(2);
  step([&] {
    black_panel->set_active(false);
    allconttrol->set_active(true);
    drive_camera().set_enabled(true);
    level_object().child(0).set_active(false);
    InstructionPannels->child(9).set_active(true);
  });
}

// Only the first panel appears at once. The world keeps running until delayfail freezes it 3 s
// later.
void Gameplay1::fail() {
  loose->set_active(true);
  start_sequence(delayfail());
  eng().analytics().log_event("LEVEL FAILED FUNCTION CALLED");
}

engine::Sequence Gameplay1::delayfail() {
  co_await engine::wait(3);
  step([&] {
    loose->set_active(false);
    failp->set_active(true);
    engine::set_time_scale(0);
    adsshow();
  });
}

void Gameplay1::pause() {
  advertisementpannel->set_active(true);
  start_sequence(delayp());
  // Sound stops at once, while the freeze comes 3 s later in delayp. Resume, restart and Home each
  // bring the volume back.
  eng().listener.volume = 0;
  eng().analytics().log_event("LEVEL PAUSED FUNCTION CALLED");
}

engine::Sequence Gameplay1::delayp() {
  co_await engine::wait(3);
  step([&] {
    advertisementpannel->set_active(false);
    pausep->set_active(true);
    engine::set_time_scale(0);
    adsshow();
  });
}

void Gameplay1::resume() {
  eng().listener.volume = 1;
  engine::set_time_scale(1);
  pausep->set_active(false);
  // Returns the adverts to the arrangement that start made, after the set shown by delayp.
  eng().adverts().hide_banners();
  eng().adverts().show_top_left();
  eng().analytics().log_event("USER CLICKED RESUME BUTTON");
}

// Runs on the component that starts it (the bus's Player1); from step 1 on, delayC runs here.
engine::Sequence Gameplay1::complete() {
  step([&] { allconttrol->set_active(false); });
  co_await engine::wait(0.01);
  step([&] {
    victory->set_active(true);
    start_sequence(delayC());
    eng().analytics().log_event("LEVEL COMPLETE FUNCTION CALLED");
  });
}

engine::Sequence Gameplay1::delayC() {
  co_await engine::wait(3);
  step([&] {
    victory->set_active(false);
    eng().listener.volume = 1;
    completep->set_active(true);
    // The level key is taken when this step runs, so it must come before next raises LevelNo;
    // otherwise the completion would be paid under the following level's key.
    game::pay_completion(game::track_level_key(LevelSelection1::LevelNo), TotalCoins);
    engine::set_time_scale(1);
    adsshow();
  });
}

void Gameplay1::restart() {
  eng().listener.volume = 1;
  // LevelNo is static and outlives the scene, so loading the same scene again builds the same
  // level.
  engine::load_scene(engine::scene_build_index());
  engine::set_time_scale(1);
  eng().analytics().log_event("USER CLICKED RESTART BUTTON");
}

void Gameplay1::next() {
  // With ten entries in Levels, level 8 becomes 9 and the scene reloads, while level 9 fails the
  // test (9 < 9) and goes to the menu.
  if (LevelSelection1::LevelNo < Levels.length() - 1) {
    LevelSelection1::LevelNo += 1;
    engine::load_scene(engine::scene_build_index());
  } else {
    engine::load_scene("Mainmenu");
  }
  eng().analytics().log_event("USER CLICKED NEXT BUTTON");
}

void Gameplay1::Home() {
  // Home can be reached with the volume at 0 and time frozen after a pause, so both are reset
  // rather than carried into the menu.
  eng().listener.volume = 1;
  engine::load_scene("mainmenu");
  engine::set_time_scale(1);
  eng().analytics().log_event("USER CLICKED HOME BUTTON");
}

void Gameplay1::Levelbtn() {
  engine::load_scene("Levelselection");
  eng().analytics().log_event("USER CLICKED BACK TO LEVEL SELECTION BUTTON");
}

void Gameplay1::adsshow() { game::show_full_advert_set(); }

BUSLINE_COMPONENT(Gameplay1)
