// Timed sequences and delayed calls: waits in scaled time, hosts that stop them, guarded steps.
#include <gtest/gtest.h>

#include "../EngineFixture.h"
#include "engine/data/Describe.h"
#include "engine/scene/Scene.h"

namespace {

using engine::wait;

// Records what its sequences did and when.
class Stepper : public engine::Component {
 public:
  static void describe(engine::Describe<Stepper>& d) {
    d.field("target", &Stepper::target).method("Ping", &Stepper::Ping);
  }
  engine::ObjRef target;
  std::vector<std::string> log;
  int pings = 0;
  void Ping() { ++pings; }

  engine::Sequence three_steps(double w) {
    log.push_back("0@" + std::to_string(engine::eng().clock.frame));
    co_await wait(w);
    log.push_back("1@" + std::to_string(engine::eng().clock.frame));
    co_await wait(w);
    log.push_back("2@" + std::to_string(engine::eng().clock.frame));
  }
  // Step 0 uses a missing reference half-way: the rest of the sequence never runs.
  engine::Sequence guarded_steps() {
    step([&] {
      log.push_back("before");
      target->set_active(true);
      log.push_back("after");
    });
    co_await wait(1);
    log.push_back("next");
  }
  engine::Sequence switches_itself_off() {
    log.push_back("a");
    object().set_active(false);
    log.push_back("b");  // the rest of the running step still happens
    co_await wait(0.1);
    log.push_back("never");
  }
};
BUSLINE_COMPONENT(Stepper)

class SequenceTest : public EngineTest {};

TEST_F(SequenceTest, WaitsResumeOnTheFirstFrameThatReachesThem) {
  auto& s = add<Stepper>(scene().create_object("host"));
  s.start_sequence(s.three_steps(0.5));
  EXPECT_EQ(s.log, std::vector<std::string>{"0@0"});  // step 0 at once
  frames(60);
  EXPECT_EQ(s.log, (std::vector<std::string>{"0@0", "1@30", "2@60"}));

  // 3 s is exactly 180 frames of 1/60 s: summed doubles must not push it to frame 181.
  auto& t = add<Stepper>(scene().create_object("host2"));
  t.start_sequence(t.three_steps(3.0));
  frames(180);
  ASSERT_EQ(t.log.size(), 2u);
  EXPECT_EQ(t.log[1], "1@240");
}

TEST_F(SequenceTest, TimeScaleZeroHoldsEveryWaitAndDelayedCall) {
  auto& s = add<Stepper>(scene().create_object("host"));
  s.start_sequence(s.three_steps(1.0));
  s.invoke("Ping", 1.0);
  frames(30);
  engine::set_time_scale(0.0f);
  frames(600);
  EXPECT_EQ(s.log.size(), 1u);
  EXPECT_EQ(s.pings, 0);
  engine::set_time_scale(1.0f);
  frames(30);
  EXPECT_EQ(s.log.size(), 2u);
  EXPECT_EQ(s.pings, 1);
}

TEST_F(SequenceTest, SwitchingTheHostOffStopsItsSequencesButNotOthers) {
  auto& parent = scene().create_object("parent");
  auto& a = add<Stepper>(scene().create_object("a", &parent));
  auto& b = add<Stepper>(scene().create_object("b"));
  a.start_sequence(a.three_steps(1.0));
  b.start_sequence(b.three_steps(1.0));
  parent.set_active(false);  // a parent switched off takes the child's host with it
  frames(120);
  parent.set_active(true);
  frames(120);
  EXPECT_EQ(a.log.size(), 1u);
  EXPECT_EQ(b.log.size(), 3u);

  auto& c = add<Stepper>(scene().create_object("c"));
  c.start_sequence(c.switches_itself_off());
  frames(30);
  EXPECT_EQ(c.log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SequenceTest, DestroyingTheHostAndUnloadingTheSceneEndEverything) {
  auto& o = scene().create_object("host");
  auto& s = add<Stepper>(o);
  s.start_sequence(s.three_steps(1.0));
  s.invoke("Ping", 0.5);
  engine::destroy(o);
  EXPECT_FALSE(o.is_live());  // at once, though it goes at the end of the frame
  frames(120);
  EXPECT_EQ(scene().scheduler().running(), 0u);

  auto& s2 = add<Stepper>(scene().create_object("host2"));
  s2.start_sequence(s2.three_steps(1.0));
  EXPECT_EQ(scene().scheduler().running(), 1u);
  eng().adopt_scene(std::make_unique<engine::Scene>("Other", 1));  // the old scene and its frames go
  frames(120);
  EXPECT_EQ(scene().scheduler().running(), 0u);
}

TEST_F(SequenceTest, MissingReferenceEndsTheSequenceThereAndNotTheGame) {
  auto& s = add<Stepper>(scene().create_object("host"));
  testing::internal::CaptureStderr();
  s.start_sequence(s.guarded_steps());
  frames(60);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.log, (std::vector<std::string>{"before"}));
  EXPECT_EQ(scene().scheduler().running(), 0u);
  EXPECT_NE(err.find("Stepper.target"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(SequenceTest, DelayedCallsByNameCanBeCancelled) {
  auto& s = add<Stepper>(scene().create_object("host"));
  s.invoke("Ping", 1.0);
  s.invoke("Ping", 2.0);
  frames(61);
  EXPECT_EQ(s.pings, 1);
  s.cancel_invoke("Ping");
  frames(120);
  EXPECT_EQ(s.pings, 1);
}

}  // namespace
