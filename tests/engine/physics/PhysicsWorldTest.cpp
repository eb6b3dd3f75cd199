// The physics world on Bullet: falling and landing, drag, kinematic bodies, centre of mass, ray
// casts, and the trigger and collision events delivered to both objects.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "../EngineFixture.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

namespace {

using engine::BoxCollider;
using engine::GameObject;
using engine::RigidBody;

// Writes down every contact call it gets, with the other object's name.
class Recorder : public engine::Component {
 public:
  std::vector<std::string> log;
  std::function<void(GameObject&)> on_enter;
  void on_trigger_enter(GameObject& o) override {
    log.push_back("enter " + o.name());
    if (on_enter) on_enter(o);
  }
  void on_trigger_stay(GameObject& o) override { log.push_back("stay " + o.name()); }
  void on_trigger_exit(GameObject& o) override { log.push_back("exit " + o.name()); }
  void on_collision_enter(GameObject& o) override { log.push_back("hit " + o.name()); }
};

// A log with repeats folded: "enter zone", "stay zone x31", "exit zone".
std::vector<std::string> runs(const std::vector<std::string>& log) {
  std::vector<std::pair<std::string, int>> r;
  for (const auto& s : log)
    if (!r.empty() && r.back().first == s)
      ++r.back().second;
    else
      r.push_back({s, 1});
  std::vector<std::string> out;
  for (const auto& [s, n] : r) out.push_back(n == 1 ? s : s + " x" + std::to_string(n));
  return out;
}

class PhysicsTest : public EngineTest {
 protected:
  GameObject& object(const std::string& name, glm::vec3 at, GameObject* parent = nullptr) {
    GameObject& o = scene().create_object(name, parent);
    o.set_local_position(at);
    return o;
  }
  BoxCollider& box(GameObject& o, glm::vec3 size = glm::vec3(1.0f), bool trigger = false) {
    auto& b = add<BoxCollider>(o);
    b.size = size;
    b.trigger = trigger;
    return b;
  }
  RigidBody& body(GameObject& o, bool kinematic = false) {
    auto& rb = add<RigidBody>(o);
    rb.set_kinematic(kinematic);
    return rb;
  }
  // A slab whose top is at y = 0.5, sized by its object's scale rather than its collider.
  GameObject& ground() {
    GameObject& g = object("ground", glm::vec3(0.0f));
    g.set_local_scale(glm::vec3(20.0f, 1.0f, 20.0f));
    box(g);
    return g;
  }
};

TEST_F(PhysicsTest, DynamicBoxFallsLandsAndReportsOneCollisionPerTouch) {
  GameObject& g = ground();
  auto& ground_log = add<Recorder>(g);
  GameObject& crate = object("crate", glm::vec3(3.0f, 5.0f, 0.0f));  // off the collider's own 1 m
  body(crate);
  box(crate);
  auto& crate_log = add<Recorder>(crate);

  frames(30);
  EXPECT_LT(crate.position().y, 4.0f);
  frames(150);
  EXPECT_NEAR(crate.position().y, 1.0f, 0.03f);
  EXPECT_NEAR(crate.position().x, 3.0f, 0.01f);
  EXPECT_LT(glm::length(crate.get<RigidBody>()->velocity()), 0.05f);
  // Resting for seconds is still one touch.
  EXPECT_EQ(crate_log.log, std::vector<std::string>{"hit ground"});
  EXPECT_EQ(ground_log.log, std::vector<std::string>{"hit crate"});

  crate.set_position(glm::vec3(3.0f, 3.0f, 0.0f));  // lifted: it separates and lands again
  frames(120);
  EXPECT_NEAR(crate.position().y, 1.0f, 0.03f);
  EXPECT_EQ(crate_log.log, (std::vector<std::string>{"hit ground", "hit ground"}));
  EXPECT_EQ(ground_log.log, (std::vector<std::string>{"hit crate", "hit crate"}));
}

TEST_F(PhysicsTest, DragScalesVelocityByOneOverOnePlusDragDtEachStep) {
  const struct {
    float drag;
    double speed_after_1s;
  } cases[] = {
      {0.0f, 10.0},
      {1.0f, 10.0 * std::pow(1.0 / (1.0 + 1.0 / 60.0), 60)},  // about 3.7
      {6.0f, 10.0 * std::pow(1.0 / (1.0 + 6.0 / 60.0), 60)},  // about 0.03
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("drag " + std::to_string(c.drag));
    GameObject& o = object("puck" + std::to_string(c.drag), glm::vec3(0.0f, 0.0f, 10.0f * c.drag));
    RigidBody& rb = body(o);
    rb.use_gravity = false;
    frames(1);
    rb.set_drag(c.drag);
    rb.set_velocity(glm::vec3(10.0f, 0.0f, 0.0f));
    frames(60);
    EXPECT_NEAR(glm::length(rb.velocity()), c.speed_after_1s, c.speed_after_1s * 0.005);
    EXPECT_NEAR(o.position().y, 0.0f, 1e-4f);
  }
}

TEST_F(PhysicsTest, KinematicBodyHoldsItsPlaceAndTheFlagActsAtOnce) {
  GameObject& o = object("lift", glm::vec3(0.0f, 5.0f, 0.0f));
  RigidBody& rb = body(o, true);
  box(o);
  frames(60);
  EXPECT_EQ(o.position().y, 5.0f);

  rb.set_kinematic(false);
  frames(30);
  const float fallen = o.position().y;
  EXPECT_LT(fallen, 4.0f);

  // Time stopped: nothing moves.
  for (int i = 0; i < 5; ++i) scene().physics().step(0.0);
  EXPECT_EQ(o.position().y, fallen);

  rb.set_kinematic(true);
  EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
  frames(30);
  EXPECT_EQ(o.position().y, fallen);
}

TEST_F(PhysicsTest, CentreOfMassOutsideTheBaseTipsTheBoxThatWay) {
  const struct {
    glm::vec3 com;
    bool tips;
  } cases[] = {{glm::vec3(0.0f, -0.3f, 0.0f), false}, {glm::vec3(0.8f, 0.0f, 0.0f), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tips ? "offset sideways" : "lowered");
    eng().adopt_scene(std::make_unique<engine::Scene>("Test", 0));
    ground();
    GameObject& o = object("block", glm::vec3(0.0f, 1.0f, 0.0f));
    body(o).center_of_mass = c.com;
    box(o);
    frames(1);
    EXPECT_NEAR(o.position().y, 1.0f, 0.01f);  // the shift moves the mass, not the box
    frames(120);
    const glm::vec3 right = o.rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
    if (c.tips)
      EXPECT_LT(right.y, -0.5f);  // fell over its +x edge
    else
      EXPECT_GT(right.x, 0.999f);
  }
}

TEST_F(PhysicsTest, TriggerReportsEnterStayExitOncePerStepToBothObjects) {
  GameObject& zone = object("zone", glm::vec3(0.0f));
  box(zone, glm::vec3(2.0f), true);
  auto& zone_log = add<Recorder>(zone);
  // A kinematic bus of two boxes, one on a child: the zone must count the bus once per step.
  GameObject& bus = object("bus", glm::vec3(-4.0f, 0.0f, 0.0f));
  body(bus, true);
  box(bus);
  GameObject& nose = object("nose", glm::vec3(0.6f, 0.0f, 0.0f), &bus);
  box(nose, glm::vec3(0.5f));
  auto& bus_log = add<Recorder>(bus);

  int first_overlap = -1, steps_overlapping = 0;
  for (int i = 0; i < 80; ++i) {
    bus.set_local_position(bus.local_position() + glm::vec3(0.1f, 0.0f, 0.0f));
    frames(1);
    // The bus spans x-0.5 .. x+0.85; the zone -1 .. 1.
    const float x = bus.local_position().x;
    if (x + 0.85f > -1.0f && x - 0.5f < 1.0f) {
      if (first_overlap < 0) first_overlap = i;
      ++steps_overlapping;
    }
  }
  const auto bus_runs = runs(bus_log.log);
  ASSERT_EQ(bus_runs.size(), 3u) << testing::PrintToString(bus_runs);
  EXPECT_EQ(bus_runs[0], "enter zone");
  EXPECT_EQ(bus_runs[2], "exit zone");
  // The boundary steps may fall either way by a hair; a doubled count would not.
  ASSERT_EQ(bus_runs[1].rfind("stay zone x", 0), 0u) << bus_runs[1];
  const int n = std::stoi(bus_runs[1].substr(11));
  EXPECT_NEAR(n, steps_overlapping - 1, 2);
  EXPECT_EQ(runs(zone_log.log),
            (std::vector<std::string>{"enter bus", "stay bus x" + std::to_string(n), "exit bus"}));
}

TEST_F(PhysicsTest, TriggerExitWhenEitherSideStopsBeingLive) {
  struct Case {
    const char* what;
    bool zone_goes;    // which side goes away; the other must hear the exit
    bool goer_hears;   // only the physics component is off: the object's other components hear it
    std::function<void(GameObject& zone, GameObject& bus)> act;
  };
  const Case cases[] = {
      {"zone switched off", true, false, [](GameObject& z, GameObject&) { z.set_active(false); }},
      {"zone collider disabled", true, true,
       [](GameObject& z, GameObject&) { z.get<BoxCollider>()->set_enabled(false); }},
      {"zone destroyed", true, false, [](GameObject& z, GameObject&) { engine::destroy(z); }},
      {"bus switched off", false, false, [](GameObject&, GameObject& b) { b.set_active(false); }},
      {"bus body disabled", false, true,
       [](GameObject&, GameObject& b) { b.get<RigidBody>()->set_enabled(false); }},
      {"bus destroyed", false, false, [](GameObject&, GameObject& b) { engine::destroy(b); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng().adopt_scene(std::make_unique<engine::Scene>("Test", 0));
    GameObject& zone = object("zone", glm::vec3(0.0f));
    box(zone, glm::vec3(2.0f), true);
    auto& zone_log = add<Recorder>(zone);
    GameObject& bus = object("bus", glm::vec3(0.0f));
    body(bus, true);
    box(bus);
    auto& bus_log = add<Recorder>(bus);
    frames(3);
    ASSERT_EQ(runs(bus_log.log), (std::vector<std::string>{"enter zone", "stay zone x2"}));

    c.act(zone, bus);
    auto& stays = c.zone_goes ? bus_log : zone_log;
    auto& goes = c.zone_goes ? zone_log : bus_log;
    EXPECT_EQ(stays.log.back(), c.zone_goes ? "exit zone" : "exit bus");
    if (c.goer_hears)
      EXPECT_EQ(goes.log.back(), c.zone_goes ? "exit bus" : "exit zone");
    else
      EXPECT_EQ(goes.log.back(), c.zone_goes ? "stay bus" : "stay zone");
    const std::size_t heard = stays.log.size();
    frames(5);
    EXPECT_EQ(stays.log.size(), heard);
  }
}

TEST_F(PhysicsTest, ASwitchedOffZoneReportsNothingAndIsFoundAgainWhenBackOn) {
  struct Case {
    const char* what;
    std::function<void(GameObject& zone, GameObject& parent, bool on)> set;
  };
  const Case cases[] = {
      {"its parent", [](GameObject&, GameObject& p, bool on) { p.set_active(on); }},
      {"the zone object", [](GameObject& z, GameObject&, bool on) { z.set_active(on); }},
      {"the collider", [](GameObject& z, GameObject&, bool on) { z.get<BoxCollider>()->set_enabled(on); }},
  };
  for (const Case& c : cases) {
    for (const bool off_from_the_start : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (off_from_the_start ? ", off from the start" : ""));
      eng().adopt_scene(std::make_unique<engine::Scene>("Test", 0));
      GameObject& parent = object("zones", glm::vec3(0.0f));
      GameObject& zone = object("zone", glm::vec3(0.0f), &parent);
      box(zone, glm::vec3(2.0f), true);
      GameObject& bus = object("bus", glm::vec3(0.0f));
      body(bus, true);
      box(bus);
      auto& bus_log = add<Recorder>(bus);
      if (off_from_the_start) c.set(zone, parent, false);
      frames(2);
      if (!off_from_the_start) {
        ASSERT_EQ(runs(bus_log.log), (std::vector<std::string>{"enter zone", "stay zone"}));
        c.set(zone, parent, false);
        EXPECT_EQ(bus_log.log.back(), "exit zone");
      }
      bus_log.log.clear();
      frames(5);
      EXPECT_TRUE(bus_log.log.empty()) << bus_log.log.front();
      c.set(zone, parent, true);
      frames(2);
      EXPECT_EQ(runs(bus_log.log), (std::vector<std::string>{"enter zone", "stay zone"}));
    }
  }
}

TEST_F(PhysicsTest, ABoxReparentedUnderABodyBecomesPartOfIt) {
  GameObject& g = ground();
  (void)g;
  GameObject& crate = object("crate", glm::vec3(0.0f, 3.0f, 0.0f));
  body(crate);
  box(crate);
  GameObject& lid = object("lid", glm::vec3(6.0f, 0.75f, 0.0f));  // a static box on the ground
  box(lid, glm::vec3(0.5f));
  frames(120);
  EXPECT_NEAR(crate.position().y, 1.0f, 0.03f);
  lid.set_parent(&crate);
  lid.set_local_position({0.0f, 0.75f, 0.0f});  // on top: the crate now stands 1.25 m tall
  crate.set_position({0.0f, 3.0f, 0.0f});
  frames(120);
  EXPECT_NEAR(crate.position().y, 1.0f, 0.03f);
  EXPECT_NEAR(lid.position().y, 1.75f, 0.03f);
  lid.set_parent(nullptr);  // and loose again: it falls no more, a static where it was left
  const float y = lid.position().y;
  frames(30);
  EXPECT_NEAR(lid.position().y, y, 1e-4f);
}

TEST_F(PhysicsTest, ZoneDestroyedByItsEnterHandlerGivesOneExitAfterTheEnter) {
  GameObject& zone = object("zone", glm::vec3(0.0f));
  box(zone, glm::vec3(2.0f), true);
  GameObject& bus = object("bus", glm::vec3(0.0f));
  body(bus, true);
  box(bus);
  auto& log = add<Recorder>(bus);
  log.on_enter = [&log](GameObject& z) {
    engine::destroy(z);
    log.log.push_back("handled");  // the exit must not run inside this handler
  };
  frames(5);
  EXPECT_EQ(log.log, (std::vector<std::string>{"enter zone", "handled", "exit zone"}));
  EXPECT_EQ(scene().find_path("zone"), nullptr);
}

TEST_F(PhysicsTest, RayHitsTheNearestSolidPassingTriggersAndTheIgnoredBody) {
  GameObject& g = ground();
  GameObject& mist = object("mist", glm::vec3(0.0f, 1.5f, 0.0f));
  box(mist, glm::vec3(1.0f), true);
  GameObject& bus = object("bus", glm::vec3(0.0f, 3.0f, 0.0f));
  RigidBody& rb = body(bus, true);
  box(bus);
  frames(1);

  const glm::vec3 from(0.0f, 5.0f, 0.0f), to(0.0f, -5.0f, 0.0f);
  auto hit = scene().physics().raycast(from, to, nullptr);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &bus);
  EXPECT_NEAR(hit->distance, 1.5f, 1e-3f);

  hit = scene().physics().raycast(from, to, &rb);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &g);
  EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(glm::dot(hit->normal, glm::vec3(0.0f, 1.0f, 0.0f)), 1.0f, 1e-4f);

  EXPECT_FALSE(scene().physics().raycast(from, glm::vec3(0.0f, 4.0f, 0.0f), nullptr));
}

// Statics that stood still are passed by at each step, so each way one can change must reach them.
TEST_F(PhysicsTest, AStaticThatStoodStillFollowsItsParentAndItsLiveness) {
  GameObject& site = object("site", glm::vec3(0.0f));
  GameObject& post = object("post", glm::vec3(0.0f, 1.0f, 0.0f), &site);
  box(post);
  GameObject& shed = object("shed", glm::vec3(0.0f));
  shed.set_active(false);
  const auto hit_at = [&](float x) {
    auto hit = scene().physics().raycast({x, 5.0f, 0.0f}, {x, -5.0f, 0.0f}, nullptr);
    return hit && hit->object == &post;
  };
  frames(3);
  EXPECT_TRUE(hit_at(0.0f));
  site.set_local_position({10.0f, 0.0f, 0.0f});  // the parent moves: the post with it
  frames(1);
  EXPECT_FALSE(hit_at(0.0f));
  EXPECT_TRUE(hit_at(10.0f));
  frames(3);
  post.set_parent(&shed);  // under an off parent, which no component hears of: out of the world
  frames(1);
  EXPECT_FALSE(hit_at(10.0f));
  shed.set_active(true);
  frames(1);
  EXPECT_TRUE(hit_at(0.0f));  // where the new parent has it
}

// Wheels stand on long road slabs: a hit on a 2 km box must be as exact as on a small one.
TEST_F(PhysicsTest, RayHitsOnAHugeBoxAreExact) {
  GameObject& slab = object("slab", glm::vec3(300.0f, -1.0f, 700.0f));
  box(slab, glm::vec3(2000.0f, 2.0f, 2000.0f));
  frames(1);
  auto hit = scene().physics().raycast(glm::vec3(5.0f, 3.0f, 9.0f), glm::vec3(5.0f, -3.0f, 9.0f), nullptr);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 0.0f, 1e-3f);
}

}  // namespace

namespace {

// A heap of overlapping bodies grows Bullet's pairs by its square (1,000 boxes took 1.8 GB): past
// a stated number no new pair is kept, the log says so once, and stepping goes on.
TEST_F(PhysicsTest, AHeapOfOverlappingBodiesKeepsABoundedNumberOfPairs) {
  for (int i = 0; i < 400; ++i) {  // 79,800 pairs if all were kept
    GameObject& o = object("heap" + std::to_string(i), glm::vec3(0.001f * static_cast<float>(i), 0.0f, 0.0f));
    body(o);
    box(o);
  }
  testing::internal::CaptureStderr();
  frames(3);
  const std::string said = testing::internal::GetCapturedStderr();
  auto* world = static_cast<btDiscreteDynamicsWorld*>(scene().physics().bullet_world());
  EXPECT_LE(world->getBroadphase()->getOverlappingPairCache()->getNumOverlappingPairs(), 20000);
  EXPECT_LE(world->getDispatcher()->getNumManifolds(), 20000);
  const auto first = said.find("pairs of boxes overlap");
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find("pairs of boxes overlap", first + 1), std::string::npos) << "said more than once: " << said;
}

}  // namespace
