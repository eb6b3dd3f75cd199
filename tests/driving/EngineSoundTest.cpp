// The bus's sounds on a real bus on flat ground: the engine revs, climbs the gears and is louder under
// load; a stop hisses, reversing beeps, hard steering signals, hard cornering squeals, impacts scale
// with the hit, and a frozen game holds the engine silent.
#include "driving/EngineSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "../engine/EngineFixture.h"
#include "driving/BusSounds.h"
#include "driving/Driving.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"

namespace {

using driving::DriveInput;
using driving::EngineSound;
using engine::AudioSource;

class EngineSoundTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    DriveInput::keyboard = {};
    for (int x = -2; x < 2; ++x)
      for (int z = -1; z < 4; ++z) {
        auto& tile = scene().create_object("Ground");
        tile.set_local_position({x * 100.0f + 50.0f, -0.5f, z * 100.0f + 50.0f});
        add<engine::BoxCollider>(tile).size = {100.0f, 1.0f, 100.0f};
      }
  }
  void TearDown() override {
    DriveInput::keyboard = {};
    driving::DriveKeys::held = {};
    EngineTest::TearDown();
  }

  EngineSound& make_bus(float x) {
    auto& bus = scene().create_object("Bus");
    bus.tag = "Player";
    bus.set_local_position({x, 0.0f, 0.0f});
    add<engine::RigidBody>(bus).mass = 8000.0f;
    auto& box = add<engine::BoxCollider>(bus);
    box.size = {2.5f, 2.35f, 10.0f};
    box.center = {0.0f, 1.725f, 0.0f};
    auto& vc = add<driving::VehicleController>(bus);
    vc.wheelbase = 5.6f;
    vc.max_steer = 34.0f;
    auto& es = add<EngineSound>(bus);
    auto source = [&](const char* clip) -> AudioSource& {
      auto& s = add<AudioSource>(scene().create_object(clip, &bus));
      s.clip = clip;
      return s;
    };
    es.engine_idle = source("engine_idle");
    es.engine_load = source("engine_load");
    es.engine_idle_high = source("engine_idle_high");
    es.engine_load_high = source("engine_load_high");
    es.squeal = source("squeal");
    es.hiss = source("air_hiss");
    es.beeper = source("reverse_beep");
    es.indicator = source("indicator");
    es.impact = source("impact");
    return es;
  }
  static float speed(const EngineSound& es) { return es.object().get<driving::VehicleController>()->current_speed(); }
  static float light(EngineSound& es) { return es.engine_idle->volume + es.engine_idle_high->volume; }
  static float heavy(EngineSound& es) { return es.engine_load->volume + es.engine_load_high->volume; }
  static float engine_volume(EngineSound& es) { return light(es) + heavy(es); }
  // Runs frames with these keys until `done` or the time is up; true if it got there.
  template <class Done>
  bool drive_until(DriveInput keys, double seconds, Done done) {
    DriveInput::keyboard = keys;
    for (int f = 0; f < static_cast<int>(seconds * 60.0); ++f) {
      frames(1);
      if (done()) return true;
    }
    return false;
  }
};

TEST_F(EngineSoundTest, TheEngineRevsClimbsTheGearsAndIsLouderUnderLoad) {
  auto& es = make_bus(0.0f);
  frames(30);
  EXPECT_NEAR(es.rpm(), es.idle_rpm, 20.0f);
  EXPECT_NEAR(es.engine_idle->pitch, 1.0f, 0.03f);
  const float idle_volume = engine_volume(es);
  EXPECT_GT(idle_volume, 0.2f);
  EXPECT_LT(heavy(es), 0.02f);
  EXPECT_LT(es.engine_idle_high->volume, 0.02f);

  // Pulling away the converter lets the engine rev ahead of the wheels.
  EXPECT_TRUE(drive_until({1.0f, 0.0f, 0.0f}, 1.0, [&] { return es.rpm() > es.idle_rpm + 400.0f; }));
  EXPECT_LT(speed(es), 12.0f);

  // Every change up drops the engine speed, as the next gear takes over.
  int top_gear = 1, changes = 0, dips = 0, watch = 0;
  float at_change = 0.0f, lowest = 0.0f;
  drive_until({1.0f, 0.0f, 0.0f}, 14.0, [&] {
    if (es.gear() > top_gear) {
      top_gear = es.gear();
      ++changes;
      at_change = lowest = es.rpm();
      watch = 30;
    }
    lowest = std::min(lowest, es.rpm());
    if (watch > 0 && --watch == 0 && lowest < at_change - 250.0f) ++dips;
    return false;
  });
  EXPECT_GE(top_gear, 4);
  EXPECT_EQ(dips, changes);
  EXPECT_LE(es.rpm(), es.max_rpm * 1.06f);
  // Near the top the high loops carry the sound, each pair pitched to its own engine speed.
  EXPECT_FLOAT_EQ(es.engine_load->pitch, es.rpm() / static_cast<float>(driving::kEngineLowRpm));
  EXPECT_FLOAT_EQ(es.engine_load_high->pitch, es.rpm() / static_cast<float>(driving::kEngineHighRpm));
  EXPECT_GT(es.engine_load_high->volume, es.engine_load->volume * 3.0f);
  EXPECT_GT(engine_volume(es), idle_volume * 1.6f);
  EXPECT_GT(heavy(es), light(es));

  drive_until({}, 1.0, [] { return false; });
  EXPECT_LT(es.load(), 0.05f);
  EXPECT_LT(heavy(es), light(es));
}

TEST_F(EngineSoundTest, AStopHissesOnceAndReversingBeeps) {
  auto& es = make_bus(0.0f);
  frames(30);
  ASSERT_TRUE(drive_until({1.0f, 0.0f, 0.0f}, 8.0, [&] { return speed(es) > 20.0f; }));
  EXPECT_EQ(es.hiss->played, 0);
  ASSERT_TRUE(drive_until({0.0f, 1.0f, 0.0f}, 8.0, [&] { return std::fabs(speed(es)) < 0.5f; }));
  EXPECT_EQ(es.hiss->played, 1);
  EXPECT_EQ(es.beeper->played, 0);
  // Held at a standstill the brake reverses.
  ASSERT_TRUE(drive_until({0.0f, 1.0f, 0.0f}, 4.0, [&] { return speed(es) < -3.0f; }));
  EXPECT_TRUE(es.reversing());
  EXPECT_EQ(es.beeper->played, 1);
  EXPECT_EQ(es.gear(), -1);
  EXPECT_EQ(es.hiss->played, 1);
  ASSERT_TRUE(drive_until({1.0f, 0.0f, 0.0f}, 4.0, [&] { return speed(es) > 3.0f; }));
  EXPECT_FALSE(es.reversing());
  EXPECT_GE(es.beeper->stopped, 1);
  EXPECT_EQ(es.beeper->played, 1);
}

TEST_F(EngineSoundTest, HardSteeringSignalsAndHardCorneringSqueals) {
  auto& es = make_bus(0.0f);
  frames(30);
  ASSERT_TRUE(drive_until({1.0f, 0.0f, 0.0f}, 8.0, [&] { return speed(es) > 15.0f; }));
  EXPECT_FALSE(es.indicating());
  drive_until({0.0f, 0.0f, 1.0f}, 0.5, [] { return false; });
  EXPECT_TRUE(es.indicating());
  EXPECT_EQ(es.indicator->played, 1);
  // It cancels a moment after the wheel comes back.
  drive_until({0.0f, 0.0f, 0.0f}, 0.8, [] { return false; });
  EXPECT_TRUE(es.indicating());
  drive_until({0.0f, 0.0f, 0.0f}, 0.8, [] { return false; });
  EXPECT_FALSE(es.indicating());
  EXPECT_EQ(es.indicator->stopped, 1);

  EXPECT_EQ(es.squeal->volume, 0.0f);
  ASSERT_TRUE(drive_until({1.0f, 0.0f, 0.0f}, 12.0, [&] { return speed(es) > 50.0f; }));
  EXPECT_EQ(es.squeal->volume, 0.0f);
  EXPECT_TRUE(drive_until({1.0f, 0.0f, 1.0f}, 2.0, [&] { return es.squeal->volume > 0.2f; }));
  EXPECT_FALSE(es.indicating());  // at that speed a hard turn is no signalled turn
}

// From a steady speed, 1.2 s of steering (a finger's or stick's share, or the right key through the
// bus's ramp) or a sideways shove with the wheels straight; the squeal's loudest in that time.
struct SquealCase {
  const char* what;
  float kmh, steer;
  bool right_key;
  float shove;  // m/s sideways at the start
  float low, high;
};

void PrintTo(const SquealCase& c, std::ostream* os) { *os << c.what; }

class SquealTest : public EngineSoundTest, public ::testing::WithParamInterface<SquealCase> {};

TEST_P(SquealTest, HardCorneringAndSlidingSquealAGentleBendDoesNot) {
  const SquealCase& c = GetParam();
  auto& es = make_bus(0.0f);
  frames(30);
  ASSERT_TRUE(drive_until({1.0f, 0.0f, 0.0f}, 15.0, [&] { return speed(es) > c.kmh; }));
  auto& body = *es.object().get<engine::RigidBody>();
  if (c.shove != 0.0f) body.set_velocity(body.velocity() + es.object().rotation() * glm::vec3(c.shove, 0.0f, 0.0f));
  driving::DriveKeys::held.right = c.right_key;
  float loudest = 0.0f;
  drive_until({0.3f, 0.0f, c.steer}, 1.2, [&] {
    loudest = std::max(loudest, es.squeal->volume);
    return false;
  });
  driving::DriveKeys::held = {};
  EXPECT_GE(loudest, c.low);
  EXPECT_LE(loudest, c.high);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SquealTest,
    ::testing::Values(SquealCase{"FullLockOnTheKeysAt55", 55.0f, 0.0f, true, 0.0f, 0.25f, 1.0f},
                      SquealCase{"FullLockOnTheKeysAt50", 50.0f, 0.0f, true, 0.0f, 0.25f, 1.0f},
                      SquealCase{"FullLockByHandAt55", 55.0f, 1.0f, false, 0.0f, 0.45f, 1.0f},
                      SquealCase{"StraightOnAt55", 55.0f, 0.0f, false, 0.0f, 0.0f, 0.0f},
                      SquealCase{"AGentleBendAt30", 30.0f, 0.3f, false, 0.0f, 0.0f, 0.0f},
                      SquealCase{"HalfLockAt30", 30.0f, 0.5f, false, 0.0f, 0.0f, 0.0f},
                      SquealCase{"AWideBendAt55", 55.0f, 0.3f, false, 0.0f, 0.0f, 0.0f},
                      SquealCase{"ShovedSidewaysAt40", 40.0f, 0.0f, false, 3.0f, 0.25f, 1.0f}),
    [](const ::testing::TestParamInfo<SquealCase>& info) { return std::string(info.param.what); });

TEST_F(EngineSoundTest, AFrozenGameHoldsTheBusSilent) {
  auto& es = make_bus(0.0f);
  drive_until({1.0f, 0.0f, 0.0f}, 3.0, [] { return false; });
  ASSERT_GT(engine_volume(es), 0.3f);
  const float rpm = es.rpm();
  engine::set_time_scale(0.0f);
  frames(5);
  EXPECT_EQ(engine_volume(es), 0.0f);
  EXPECT_EQ(es.rpm(), rpm);
  engine::set_time_scale(1.0f);
  frames(1);
  EXPECT_GT(engine_volume(es), 0.3f);
}

TEST_F(EngineSoundTest, AnImpactIsLouderTheHarderTheHit) {
  // Two buses side by side under the same keys, one wall near, one far: the far one hits faster.
  auto& slow = make_bus(-20.0f);
  auto& fast = make_bus(20.0f);
  for (const auto& [x, z] : {std::pair{-20.0f, 10.0f}, std::pair{20.0f, 70.0f}}) {
    auto& wall = scene().create_object("Wall");
    wall.set_local_position({x, 1.5f, z});
    add<engine::BoxCollider>(wall).size = {8.0f, 3.0f, 1.0f};
  }
  frames(30);
  drive_until({1.0f, 0.0f, 0.0f}, 20.0, [&] { return slow.impact->played > 0 && fast.impact->played > 0; });
  ASSERT_GE(slow.impact->played, 1);
  ASSERT_GE(fast.impact->played, 1);
  EXPECT_GT(fast.impact->volume, slow.impact->volume * 1.5f);
  EXPECT_LT(fast.impact->pitch, slow.impact->pitch);  // and deeper
}

}  // namespace
