// WalkPath: figures walked into a bus's door and out of it, on a small scene made in code.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>

#include "../../engine/EngineFixture.h"
#include "engine/render/Render.h"
#include "game/props/WalkPath.h"

namespace {

using engine::GameObject;

// A city bus's side door and body, as the bus templates have them.
constexpr glm::vec3 kDoor{1.28f, 1.3f, 3.7f};
// The door's x of 1.28 lies 0.03 m outside the body's side at 1.25, so a figure standing exactly
// at the door is not yet inside.
constexpr float kHalfWidth = 1.25f, kHalfLength = 5.0f;

// Bus and stop are turned and placed differently, so a walk that mixes up its parent's space, the
// bus's and the world's ends in the wrong place. The checks bring positions back into the bus's
// space, where the body is a plain box.
class WalkPathTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    make_bus(kDoor.z);
    // The stop's own frame, turned differently from the bus.
    stop_ = &scene().create_object("Stop");
    stop_->set_position({38.0f, 0.12f, -10.0f});
    stop_->set_rotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
  }

  // May be called again within a test: the previous bus stays in the scene but loses its tag, and
  // the door pointers move on to the new one. Set the door's state after this call, not before.
  void make_bus(float door_z) {
    if (bus_) bus_->tag.clear();
    bus_ = &scene().create_object("Bus");
    bus_->tag = "Player";
    // Turned and moved, so the walk's spaces are not the world's.
    bus_->set_position({40.0f, 0.0f, -12.0f});
    bus_->set_rotation(glm::angleAxis(glm::radians(120.0f), glm::vec3(0, 1, 0)));
    door_ = &scene().create_object("Door", bus_);
    door_->set_local_position({kDoor.x, kDoor.y, door_z});
    door_anim_ = &add<engine::Animator>(*door_);
    door_anim_->drive = "door";
    door_anim_->set_offset = {0.12f, 0.0f, -1.15f};
    door_anim_->seconds = 0.8f;
    frames(1);
  }

  // In the bus's space.
  glm::vec3 on_bus(const GameObject& o) const {
    return glm::vec3(glm::inverse(bus_->world_matrix()) * glm::vec4(o.position(), 1.0f));
  }
  glm::vec3 world_of_bus(glm::vec3 p) const { return glm::vec3(bus_->world_matrix() * glm::vec4(p, 1.0f)); }

  // Made switched off by default, so a test can add WalkPath and fill in its fields before
  // set_active(true) starts the walk. The position is in the parent's space.
  GameObject& figure(GameObject& parent, glm::vec3 local, bool off = true) {
    auto& f = scene().create_object("Figure", &parent);
    f.set_local_position(local);
    add<engine::Renderer>(f);
    if (off) f.set_active(false);
    return f;
  }
  // A live figure with its renderer disabled counts as hidden. The figure must have a Renderer, as
  // the pointer is used unchecked.
  bool visible(const GameObject& f) const { return f.is_live() && f.get<engine::Renderer>()->enabled(); }
  // Inside the body anywhere but the door's opening.
  static bool in_body(glm::vec3 p, float door_z = kDoor.z) {
    const bool in_box = std::abs(p.x) < kHalfWidth && std::abs(p.z) < kHalfLength;
    // With the door at z 3.7 the opening runs from z 3.1 to 4.3: a figure at x 1.0 there is in the
    // doorway, at x 0.6 it is in the body. Height is ignored.
    const bool in_doorway = p.x > 0.7f && std::abs(p.z - door_z) < 0.6f;
    return in_box && !in_doorway;
  }

  GameObject* bus_ = nullptr;
  GameObject* door_ = nullptr;
  GameObject* stop_ = nullptr;
  engine::Animator* door_anim_ = nullptr;
};

TEST_F(WalkPathTest, BoardingFiguresReachTheDoorStepInAndHideWithoutCrossingTheBody) {
  struct Case {
    const char* name;
    glm::vec3 start;                  // in the bus's space
    std::vector<glm::vec3> by_bus;    // waypoints, in the bus's space
  };
  const std::vector<Case> cases{
      {"from the shelter opposite the door", {4.0f, 0.12f, 3.7f}, {}},
      {"from along the pavement ahead", {3.0f, 0.12f, 9.0f}, {}},
      {"from behind the bus, round its rear corner", {-0.5f, 0.0f, -7.5f}, {{2.2f, 0.0f, -6.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    door_anim_->set_bool("door", false);
    // The figure is the stop's child, so its start goes from the bus's space to the world and then
    // into the stop's; the waypoints below take the same way.
    auto& f = figure(*stop_, glm::vec3(glm::inverse(stop_->world_matrix()) * glm::vec4(world_of_bus(c.start), 1)));
    auto& walk = add<WalkPath>(f);
    walk.board = true;
    walk.delay = 0.5f;
    walk.speed = 1.3f;
    for (glm::vec3 p : c.by_bus)
      walk.points.items().push_back(glm::vec3(glm::inverse(stop_->world_matrix()) * glm::vec4(world_of_bus(p), 1)));
    f.set_active(true);
    const glm::vec3 rest = f.position();
    // 20 frames are a third of a second, short of the 0.5 s delay.
    frames(20);
    EXPECT_LT(glm::distance(f.position(), rest), 1e-4f) << "stands through its delay";

    // The door shut: it waits on the kerb by the door, still in sight.
    for (int i = 0; i < 60 * 12; ++i) {
      // Checked frame by frame, so cutting through a corner is caught. The 12 s allow 15.6 m at
      // 1.3 m/s; the way round the rear corner needs about 13 m.
      frames(1);
      ASSERT_FALSE(in_body(on_bus(f))) << "frame " << i;
    }
    const glm::vec3 kerb = on_bus(f);
    EXPECT_TRUE(visible(f));
    EXPECT_NEAR(kerb.x, kDoor.x + WalkPath::kKerb, 0.02f);
    EXPECT_NEAR(kerb.z, kDoor.z, 0.02f);

    door_anim_->set_bool("door", true);
    for (int i = 0; i < 60 * 3 && visible(f); ++i) {
      frames(1);
      // Asked again because this very frame may have hidden the figure, and once hidden it may be
      // in the body.
      if (visible(f)) {
        ASSERT_FALSE(in_body(on_bus(f))) << "frame " << i;
      }
    }
    EXPECT_FALSE(visible(f)) << "hidden once inside";
    EXPECT_TRUE(f.is_live()) << "the object itself is the staged scene's to switch";
    EXPECT_TRUE(walk.inside());
    const glm::vec3 in = on_bus(f);
    EXPECT_NEAR(in.x, kDoor.x - WalkPath::kInside, 0.02f);
    EXPECT_NEAR(in.z, kDoor.z, 0.02f);
    EXPECT_LT(in.x, kHalfWidth) << "inside the bus's side";

    // Shown again, it starts over from where it stood.
    f.set_active(false);
    door_anim_->set_bool("door", false);
    f.set_active(true);
    EXPECT_TRUE(visible(f));
    EXPECT_LT(glm::distance(f.position(), rest), 1e-4f);
    f.set_active(false);
    // 60 frames are 1 s, longer than the Animator's 0.8 s.
    frames(60);  // the door shut again for the next case
  }
}

TEST_F(WalkPathTest, LeavingFiguresStartHiddenInTheDoorAndWalkOffOutsideTheBody) {
  struct Case {
    const char* name;
    float door_z;
    std::vector<glm::vec3> points;  // in the bus's space, the figure's parent
  };
  const std::vector<Case> cases{
      {"to the back, round the shelter", kDoor.z, {{2.75f, 0.12f, 2.6f}, {2.75f, 0.12f, 0.9f}, {4.0f, 0.12f, 0.1f}, {4.0f, 0.12f, -6.0f}}},
      {"to the front, from a door further forward", 4.7f, {{2.75f, 0.12f, 4.8f}, {2.75f, 0.12f, 7.6f}, {4.0f, 0.12f, 8.5f}, {4.0f, 0.12f, 14.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_bus(c.door_z);
    door_anim_->set_bool("door", true);
    // Placed at the bus's origin, z 0, so the check on z below passes only if switching it on has
    // already moved it to the door, before any frame runs.
    auto& f = figure(*bus_, {0, 0, 0});
    auto& walk = add<WalkPath>(f);
    walk.from_door = true;
    walk.delay = 0.6f;
    walk.speed = 1.2f;
    walk.points.items() = c.points;
    f.set_active(true);
    EXPECT_FALSE(visible(f)) << "still inside";
    EXPECT_NEAR(on_bus(f).z, c.door_z, 0.02f);
    // Half a second, still within the 0.6 s delay.
    frames(30);
    EXPECT_FALSE(visible(f));
    bool seen = false;
    for (int i = 0; i < 60 * 20; ++i) {
      // Either route is about 11 m from the door, some 9.5 s at 1.2 m/s, so 20 s leave time to
      // spare.
      frames(1);
      if (!visible(f)) continue;
      // Without this flag a figure that never appeared would skip every body check unnoticed.
      seen = true;
      ASSERT_FALSE(in_body(on_bus(f), c.door_z)) << "frame " << i;
    }
    EXPECT_TRUE(seen);
    EXPECT_LT(glm::distance(on_bus(f), c.points.back()), 1e-3f) << "walked to its last point";
    f.set_active(false);
  }
}

}  // namespace
