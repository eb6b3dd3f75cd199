// Gameplay2: the level controller of the pick-and-drop scene "Gameplay_Pick_Drop".
#include "game/pick_drop_mode/Gameplay2.h"

#include <string>

#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "game/core/Progress.h"
#include "game/core/Screens.h"
#include "game/front_end/LevelSelection.h"
#include "game/front_end/Mainmenu.h"
#include "game/front_end/VehicleSelection.h"
#include "game/pick_drop_mode/Player2.h"

// Runs one pick-and-drop level from its loading panel to its result. start schedules Levelss,
// which spawns the bus, gives the bus's Player2 a reference back to this controller and builds the
// level chosen by LevelSelection::LevelNo. From then on Player2 decides the outcome by calling
// fail or starting complete; both show a short panel before the result panel. LevelNo outlives the
// scene, so restart and next can reload the same scene and still get the right level. MyPlayer
// refers to the spawned bus only once Levelss has run.
void Gameplay2::describe(engine::Describe<Gameplay2>& d) {
  d.field("strtpos", &Gameplay2::strtpos)
      .field("Players", &Gameplay2::Players)
      .field("Levels", &Gameplay2::Levels)
      .field("dmmy_Pos", &Gameplay2::dmmy_Pos)
      .field("prefab_Lvl", &Gameplay2::prefab_Lvl)
      .field("Passengers", &Gameplay2::Passengers)
      .field("Traffic", &Gameplay2::Traffic)
      .field("MyPlayer", &Gameplay2::MyPlayer)
      .field("InstructionPannels", &Gameplay2::InstructionPannels)
      .field("allconttrol", &Gameplay2::allconttrol)
      .field("drv_cam", &Gameplay2::drv_cam)
      .field("advertisementpannel", &Gameplay2::advertisementpannel)
      .field("loose", &Gameplay2::loose)
      .field("black_panel", &Gameplay2::black_panel)
      .field("start_Loading", &Gameplay2::start_Loading)
      .field("failp", &Gameplay2::failp)
      .field("pausep", &Gameplay2::pausep)
      .field("victory", &Gameplay2::victory)
      .field("completep", &Gameplay2::completep)
      .field("l10", &Gameplay2::l10)
      .field("manage_Sound", &Gameplay2::manage_Sound)
      .field("TotalCoins", &Gameplay2::TotalCoins)
      .field("LevelNO", &Gameplay2::LevelNO)
      .field("Horn", &Gameplay2::Horn)
      .field("Door", &Gameplay2::Door)
      .field("myCamera", &Gameplay2::myCamera)
      .field("sky_Desert", &Gameplay2::sky_Desert)
      .field("sky_Snow", &Gameplay2::sky_Snow)
      .field("Anim", &Gameplay2::Anim)
      .field("Sound", &Gameplay2::Sound)
      .field("Audio", &Gameplay2::Audio);
  d.method("Levelss", &Gameplay2::Levelss)
      .method("one_speed", &Gameplay2::one_speed)
      .method("two_speed", &Gameplay2::two_speed)
      .method("three_speed", &Gameplay2::three_speed)
      .method("fail", &Gameplay2::fail)
      .method("pause", &Gameplay2::pause)
      .method("resume", &Gameplay2::resume)
      .method("restart", &Gameplay2::restart)
      .method("Home", &Gameplay2::Home)
      .method("Levelbtn", &Gameplay2::Levelbtn)
      .method("next", &Gameplay2::next)
      .method("adsshow", &Gameplay2::adsshow);
}

BUSLINE_COMPONENT(Gameplay2)

bool Gameplay2::traffic_tier() { return Mainmenu::camfar == 1 || Mainmenu::camfar == 2; }

engine::Camera& Gameplay2::drv_camera() {
  auto* cam = drv_cam->get<engine::Camera>();
  // The next line dereferences the pointer, so this relies on engine::missing not returning.
  if (!cam) engine::missing(drv_cam.label, "the object has no camera");
  return *cam;
}

// LevelNo is used unchecked, so it must lie between 0 and Levels.length() - 1.
engine::GameObject& Gameplay2::level_root() { return *Levels[static_cast<std::size_t>(LevelSelection::LevelNo)]; }

void Gameplay2::start() {
  engine::set_time_scale(1);
  // Picks the first crash sound at random. Player2::crash then steps through the list and goes
  // back to 0 after 4.
  Audio = engine::random_range(0, 5);
  // The view distance follows the chosen tier: 90, 100 or 150. A camfar outside 0 to 2 keeps the
  // distance set in the scene.
  if (Mainmenu::camfar == 0) myCamera->far_clip = 90;
  if (Mainmenu::camfar == 1) myCamera->far_clip = 100;
  if (Mainmenu::camfar == 2) myCamera->far_clip = 150;
  start_Loading->set_active(true);
  // The level is not built until this call comes due, which keeps the loading panel up for about 3
  // s.
  invoke("Levelss", 3.0001);
  auto& platform = engine::eng().platform();
  platform.sleep_timeout = game::kNeverSleep;
  auto& ads = engine::eng().adverts();
  ads.hide_banners();
  ads.show_top_left();
  engine::eng().analytics().log_event("USER ENTERED IN GAMEPLAY");
}

void Gameplay2::Levelss() {
  const int n = LevelSelection::LevelNo;
  const auto level = static_cast<std::size_t>(n);
  // Drops a call that is still pending, so running this directly before the delay is over does not
  // build the level and the bus a second time.
  cancel_invoke("Levelss");
  start_Loading->set_active(false);
  // LevelNo counts from 0 and the player sees it from 1: level 0 shows as " 1".
  LevelNO->text = " " + std::to_string(n + 1);

  engine::GameObject& bus = engine::spawn(Players[static_cast<std::size_t>(VehicleSelection::_index)]);
  MyPlayer = bus;
  MyPlayer->set_position(strtpos[level]->position());
  MyPlayer->set_rotation(strtpos[level]->rotation());
  auto* player = MyPlayer->get<Player2>();
  if (!player) engine::missing(MyPlayer.label, "the vehicle has no Player2");
  // Has to be set before Player2 runs its own start, because the pick-up sequences begun there
  // reach the panels, cameras and passengers through manager.
  player->manager = *this;

  Levels[level]->set_active(true);

  // The seven levels without an opening cutscene. Levels 0, 1, 8 and 9 show their instructions at
  // once; 3, 5 and 7 open with a pick-up scene, and Player2 shows their panel when that scene
  // ends.
  if (n == 0 || n == 1 || n == 3 || n == 5 || n == 7 || n == 8 || n == 9) {
    if (n == 0 || n == 1 || n == 8 || n == 9) InstructionPannels->child(level).set_active(true);
    engine::spawn(prefab_Lvl[level]);
    engine::spawn(l10);
    // The sky and the extra child of the camera rig depend on the tier as well as the level: with
    // camfar at 0, level 7 gets no traffic and keeps the scene's own sky.
    if (traffic_tier()) {
      engine::spawn(Traffic[level]);
      if (n == 7 || n == 8 || n == 9) {
        engine::current_scene().sky = sky_Snow.name;
        drv_cam->child(0).set_active(true);
      }
      if (n == 3 || n == 5) {
        engine::current_scene().sky = sky_Desert.name;
        drv_cam->child(1).set_active(true);
      }
    }
  }
  // Traffic for level 2 is spawned by the last step of Cutscene_L4, not here, so none is on the
  // road during the cutscene. Levels 4 and 6 spawn theirs straight away.
  if (n == 2) {
    engine::spawn(prefab_Lvl[level]);
    start_sequence(Cutscene_L4());
  }
  if (n == 4) {
    engine::spawn(prefab_Lvl[level]);
    start_sequence(Cutscene_L3_Level4());
    if (traffic_tier()) engine::spawn(Traffic[level]);
  }
  if (n == 6) {
    engine::spawn(prefab_Lvl[level]);
    start_sequence(Cutscene_L3_Level6());
    if (traffic_tier()) engine::spawn(Traffic[level]);
  }
}

engine::Sequence Gameplay2::Cutscene_L4() {
  step([&] {
    drv_camera().set_enabled(false);
    allconttrol->set_active(false);
    level_root().child(0).set_active(true);
  });
  co_await engine::wait(37.5);
  step([&] { black_panel->set_active(true); });
  co_await engine::wait(1.5);
  step([&] {
    black_panel->set_active(false);
    level_root().child(1).set_active(true);
    level_root().child(0).set_active(false);
    drv_camera().set_enabled(true);
    allconttrol->set_active(true);
    InstructionPannels->child(2).set_active(true);
    if (traffic_tier()) engine::spawn(Traffic[static_cast<std::size_t>(LevelSelection::LevelNo)]);
  });
}

// Same pattern as Cutscene_L4, with a black panel over the first 0.5 s as well. It lasts 0.5 +
// 23.5 + 1.5 = 25.5 s and then turns on child 1 for the drive.
engine::Sequence Gameplay2::Cutscene_L3_Level4() {
  step([&] {
    drv_camera().set_enabled(false);
    allconttrol->set_active(false);
    level_root().child(0).set_active(true);
    black_panel->set_active(true);
  });
  co_await engine::wait(0.5);
  step([&] { black_panel->set_active(false); });
  co_await engine::wait(23.5);
  step([&] { black_panel->set_active(true); });
  co_await engine::wait(1.5);
  step([&] {
    black_panel->set_active(false);
    level_root().child(0).set_active(false);
    level_root().child(1).set_active(true);
    drv_camera().set_enabled(true);
    allconttrol->set_active(true);
    InstructionPannels->child(4).set_active(true);
  });
}

// Lasts 0.5 + 36.5 + 1.5 = 38.5 s. Unlike the other two cutscenes it leaves child 1 alone at the
// end, because on level 6 that child is the drop-off scene, which Player2::Drop_L4_Level6 switches
// on.
engine::Sequence Gameplay2::Cutscene_L3_Level6() {
  step([&] {
    drv_camera().set_enabled(false);
    allconttrol->set_active(false);
    level_root().child(0).set_active(true);
    black_panel->set_active(true);
  });
  co_await engine::wait(0.5);
  step([&] { black_panel->set_active(false); });
  co_await engine::wait(36.5);
  step([&] { black_panel->set_active(true); });
  co_await engine::wait(1.5);
  step([&] {
    black_panel->set_active(false);
    level_root().child(0).set_active(false);
    drv_camera().set_enabled(true);
    allconttrol->set_active(true);
    InstructionPannels->child(6).set_active(true);
  });
}

// Needs the spawned bus, so the speed buttons can work only after Levelss has set MyPlayer.
void Gameplay2::set_top_speed(float kmh) {
  auto* controller = MyPlayer->get<driving::VehicleController>();
  if (!controller) engine::missing(MyPlayer.label, "the vehicle has no driving controller");
  controller->top_speed = kmh;
}

void Gameplay2::one_speed() { set_top_speed(50); }
void Gameplay2::two_speed() { set_top_speed(70); }
void Gameplay2::three_speed() { set_top_speed(90); }

// The loose panel comes up at once, and the game runs on for the 3 s of delayfail before time
// stops and failp appears.
void Gameplay2::fail() {
  loose->set_active(true);
  start_sequence(delayfail());
}

engine::Sequence Gameplay2::delayfail() {
  co_await engine::wait(3);
  step([&] {
    loose->set_active(false);
    failp->set_active(true);
    engine::set_time_scale(0);
    adsshow();
  });
}

// The sound goes off immediately, but time is stopped only by delayp, 3 s later, together with the
// switch to the pause panel.
void Gameplay2::pause() {
  advertisementpannel->set_active(true);
  start_sequence(delayp());
  engine::eng().listener.volume = 0;
}

engine::Sequence Gameplay2::delayp() {
  co_await engine::wait(3);
  step([&] {
    advertisementpannel->set_active(false);
    pausep->set_active(true);
    engine::set_time_scale(0);
    adsshow();
  });
}

// Undoes both halves of pause, the muted listener and the stopped time, then swaps the adverts
// shown by adsshow for the same top-left one that start uses.
void Gameplay2::resume() {
  engine::eng().listener.volume = 1;
  engine::set_time_scale(1);
  pausep->set_active(false);
  auto& ads = engine::eng().adverts();
  ads.hide_banners();
  ads.show_top_left();
}

// Returns a sequence that does nothing until it is started; Player2 starts it on itself. The
// delayC inside is started on this controller.
engine::Sequence Gameplay2::complete() {
  step([&] { allconttrol->set_active(false); });
  co_await engine::wait(0.01);
  step([&] {
    victory->set_active(true);
    start_sequence(delayC());
  });
}

engine::Sequence Gameplay2::delayC() {
  co_await engine::wait(3);
  step([&] {
    victory->set_active(false);
    engine::eng().listener.volume = 1;
    completep->set_active(true);
    // The payment key is built from LevelNo, so this must run before next raises it. completep
    // comes up in this same step, so the payment is made as the result panel opens.
    game::pay_completion(game::pick_drop_level_key(LevelSelection::LevelNo), TotalCoins);
    engine::set_time_scale(1);
    adsshow();
  });
}

void Gameplay2::adsshow() { game::show_full_advert_set(); }

// Pause and fail leave the time scale at 0, and pause also mutes the listener, so both are put
// back for the new run. LevelNo is untouched, which brings back the same level.
void Gameplay2::restart() {
  engine::eng().listener.volume = 1;
  engine::load_scene(engine::scene_build_index());
  engine::set_time_scale(1);
}

void Gameplay2::Home() {
  engine::eng().listener.volume = 1;
  engine::load_scene("mainmenu");
  engine::set_time_scale(1);
}

void Gameplay2::Levelbtn() { engine::load_scene("Levelselection"); }

void Gameplay2::next() {
  // On the last level there is nothing to move on to. With ten entries in Levels, LevelNo 9 goes
  // to the menu, while 8 becomes 9 and reloads this scene.
  if (LevelSelection::LevelNo >= Levels.length() - 1) {
    engine::load_scene("Mainmenu");
  } else {
    LevelSelection::LevelNo += 1;
    engine::load_scene(engine::scene_build_index());
  }
}
