// Player1: the vehicle start by level, the zones by tag, the mud effect and the crash sounds.
#include "game/track_mode/Player1.h"

#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "game/core/FailReason.h"
#include "game/front_end/LevelSelection1.h"
#include "game/track_mode/Gameplay1.h"

// Turns what the bus touches into level events. Trigger tags are combined with
// LevelSelection1::LevelNo to choose a pick-up, a drop-off, a failure or the completion flow, and
// drag slows the bus while a sequence takes over. Failures and completion go through the Gameplay1
// in manager, which must be set before any handler runs. Mud and collisions work on that
// controller's objects too: its camera rig's effect child and its crash sounds.
void Player1::describe(engine::Describe<Player1>& d) {
  d.field("manager", &Player1::manager)
      .field("Sit_Passengers", &Player1::Sit_Passengers)
      .field("_bus_door", &Player1::_bus_door)
      .field("Sky_Night", &Player1::Sky_Night);
}

engine::RigidBody& Player1::body() {
  auto* rb = object().get<engine::RigidBody>();
  if (!rb) engine::missing("Player1", "the bus has no rigid body");
  return *rb;
}

engine::GameObject& Player1::group() { return *Sit_Passengers[0]; }

// Moves only the animator. Callers play manager->Door themselves next to each call.
void Player1::set_door(bool open) {
  auto* animator = _bus_door[0]->get<engine::Animator>();
  if (!animator) engine::missing(_bus_door.label + "[0]", "the door has no animator");
  animator->set_bool("door", open);
}

// Poses the bus first, then makes it kinematic so that forces and gravity cannot carry it off the
// spot. It stays kinematic until some other code releases it.
void Player1::place_at(std::size_t spot) {
  engine::GameObject& bus = *manager->MyPlayer;
  engine::GameObject& at = *manager->dmmy_Pos[spot];
  bus.set_position(at.position());
  bus.set_rotation(at.rotation());
  body().set_kinematic(true);
}

engine::Sequence Player1::DelayRigid() {
  co_await engine::wait(2);
  // Drag returns to a fixed 0, not to the value it had before braking.
  step([&] { body().set_drag(0); });
}

void Player1::slow_down() {
  body().set_drag(6);
  start_sequence(DelayRigid());
}

void Player1::brake() { body().set_drag(6); }

void Player1::start() {
  // Levels 0, 1 and 4 have no branch here because their pick-up waits for the "Pick" zone.
  const int level = LevelSelection1::LevelNo;
  if (level == 2) {
    group().child(0).set_active(true);
  } else if (level == 3) {
    slow_down();
    start_sequence(Pick_L1_Start());
  } else if (level == 5) {
    slow_down();
    start_sequence(Pick_L6());
  } else if (level == 6) {
    slow_down();
    start_sequence(Pick_L7());
  } else if (level == 7) {
    slow_down();
    start_sequence(Pick_L8());
  } else if (level == 8) {
    manager->InstructionPannels->child(9).set_active(true);
    group().child(0).set_active(true);
    group().child(4).set_active(true);
  } else if (level == 9) {
    manager->InstructionPannels->child(10).set_active(true);
    group().child(0).set_active(true);
    group().child(4).set_active(true);
  }
  engine::set_time_scale(1);
  engine::eng().platform().target_frame_rate = 0;
}

void Player1::on_trigger_enter(engine::GameObject& other) {
  const int level = LevelSelection1::LevelNo;
  // Copied because a branch below may destroy `other`, and the later tag tests still run after it.
  const std::string tag = other.tag;

  if (tag == "Fail") {
    FailReason::note(other);
    manager->fail();
  }

  // Drag 3 has no timer here, so it lasts until the "Drop" zone raises it to 6 and starts
  // DelayRigid. On other levels the zone is left in place.
  if (tag == "Complete" && (level == 5 || level == 7)) {
    engine::destroy(other);
    body().set_drag(3);
  }

  // Where a pick-up sequence starts, the zone is destroyed first, so driving over the spot again
  // cannot start it twice.
  if (tag == "Pick") {
    if (level == 0) {
      engine::destroy(other);
      slow_down();
      start_sequence(Pick_L1_Zone());
    } else if (level == 1) {
      engine::destroy(other);
      slow_down();
      start_sequence(Pick_L2());
    } else if (level == 4) {
      engine::destroy(other);
      slow_down();
      start_sequence(Pick_L4());
    } else if (level == 6) {
      // The zone stays here; entering it again only sets the same figure active once more.
      manager->Passengers[14]->set_active(true);
    }
  }

  if (tag == "Drop") {
    if (level == 0) {
      engine::destroy(other);
      brake();
      start_sequence(Drop_L1());
    } else if (level == 2) {
      engine::destroy(other);
      brake();
      start_sequence(Drop_L3());
    } else if (level == 3) {
      engine::destroy(other);
      brake();
      start_sequence(Drop_L4());
    } else if (level == 4 || level == 5 || level == 7 || level == 8) {
      manager->allconttrol->set_active(false);
      engine::destroy(other);
      body().set_drag(6);
      // These levels have no staged scene. Victory shows after 0.01 s, drag returns to 0 at 2 s,
      // and the completion panel follows about 3 s after victory.
      start_sequence(manager->complete());
      start_sequence(DelayRigid());
    } else if (level == 6) {
      engine::destroy(other);
      brake();
      start_sequence(Drop_L7());
    } else if (level == 9) {
      engine::destroy(other);
      brake();
      start_sequence(Drop_L10());
    }
  }
}

void Player1::on_trigger_stay(engine::GameObject& other) {
  bool splashing = false;
  if (other.tag == "Mud") {
    auto* driver = object().get<driving::VehicleController>();
    if (!driver) engine::missing("Player1", "the bus has no driving controller");
    // The limit is inclusive: a speed of 5 shows the effect, 4.9 hides it.
    splashing = driver->current_speed() >= 5;
  }
  manager->drv_cam->child(1).set_active(splashing);
}

void Player1::on_trigger_exit(engine::GameObject& other) {
  // Stay calls end once the bus has left the mud, so without this the effect could remain on.
  if (other.tag == "Mud") manager->drv_cam->child(1).set_active(false);
}

void Player1::on_collision_enter(engine::GameObject& other) {
  if (other.tag == "Fail_Drive") FailReason::note(other);
  // The sequence runs on long after this call, so it gets its own copy of the tag instead of a
  // reference to the object.
  start_sequence(collision(other.tag));
}

engine::Sequence Player1::collision(std::string other_tag) {
  step([&] {
    Gameplay1& m = *manager;
    if (other_tag == "Fail_Drive") {
      // On a failing hit the current sound is stopped, then played from the shared line below.
      m.Sound[static_cast<std::size_t>(m.Audio)]->stop();
      m.fail();
    }
    m.Sound[static_cast<std::size_t>(m.Audio)]->play();
  });
  co_await engine::wait(2);
  step([&] { manager->manage_Sound->set_active(false); });
  co_await engine::wait(20);
  step([&] {
    manager->manage_Sound->set_active(true);
    // The index lives in the controller and goes round: 3 becomes 4, and 4 becomes 5 and then 0.
    manager->Audio += 1;
    if (manager->Audio > 4) manager->Audio = 0;
  });
}

BUSLINE_COMPONENT(Player1)
