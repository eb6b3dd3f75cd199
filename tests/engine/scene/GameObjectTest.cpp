// Scene objects: the cached world transforms and live flags stay what a walk up the parents gives,
// whatever is moved, switched, reparented or destroyed, and components hear exactly the changes.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <random>
#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "engine/scene/Scene.h"

namespace {

using engine::GameObject;

// The world matrix from scratch, the long way up the parents.
glm::mat4 walked_matrix(const GameObject& o) {
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), o.local_position()) * glm::mat4_cast(o.local_rotation()) *
                          glm::scale(glm::mat4(1.0f), o.local_scale());
  return o.parent() ? walked_matrix(*o.parent()) * local : local;
}

bool walked_live(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (!p->active_self() || p->destroyed()) return false;
  return true;
}

// Counts what the engine tells it.
class Heard : public engine::Component {
 public:
  int enables = 0, disables = 0;
  void on_enable() override { ++enables; }
  void on_disable() override { ++disables; }
};

class GameObjectTest : public EngineTest {
 protected:
  // A chain root/n1/n2/.../n{depth-1}, each a step along and a turn from its parent.
  std::vector<GameObject*> chain(int depth) {
    std::vector<GameObject*> objs;
    for (int i = 0; i < depth; ++i) {
      GameObject& o = scene().create_object("n" + std::to_string(i), objs.empty() ? nullptr : objs.back());
      o.set_local_position({1.0f, 0.5f, 0.0f});
      o.set_local_rotation(glm::angleAxis(0.3f, glm::vec3(0.0f, 1.0f, 0.0f)));
      objs.push_back(&o);
    }
    return objs;
  }
};

TEST_F(GameObjectTest, CachedWorldPoseFollowsEveryKindOfChange) {
  auto objs = chain(12);
  GameObject& other = scene().create_object("other");
  other.set_local_position({0.0f, 7.0f, 0.0f});
  objs.push_back(&other);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> v(-3.0f, 3.0f);
  std::uniform_int_distribution<std::size_t> pick(0, objs.size() - 1);
  for (int step = 0; step < 400; ++step) {
    GameObject& o = *objs[pick(rng)];
    switch (step % 6) {
      case 0: o.set_local_position({v(rng), v(rng), v(rng)}); break;
      case 1: o.set_local_rotation(glm::angleAxis(v(rng), glm::normalize(glm::vec3(v(rng), 1.0f, v(rng))))); break;
      case 2: o.set_local_scale({1.0f + 0.1f * v(rng), 1.0f, 1.0f}); break;
      case 3: o.set_position({v(rng), v(rng), v(rng)}); break;
      case 4: o.set_rotation(glm::angleAxis(v(rng), glm::vec3(1.0f, 0.0f, 0.0f))); break;
      case 5: {  // a new parent that is not inside its own subtree
        GameObject* p = objs[pick(rng)];
        bool inside = false;
        for (GameObject* a = p; a; a = a->parent()) inside |= a == &o;
        if (!inside) o.set_parent(p);
        break;
      }
    }
    // Read a deep one first, so the caches of its parents are warm before the next change.
    (void)objs[11]->position();
    for (GameObject* x : objs) {
      const glm::mat4 want = walked_matrix(*x);
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) ASSERT_NEAR(x->world_matrix()[c][r], want[c][r], 1e-3f) << x->name() << " step " << step;
      ASSERT_NEAR(glm::length(x->position() - glm::vec3(want[3])), 0.0f, 1e-3f);
    }
  }
  // A world position set on a deep child is where it ends up.
  objs[10]->set_position({4.0f, 5.0f, 6.0f});
  EXPECT_NEAR(glm::length(objs[10]->position() - glm::vec3(4.0f, 5.0f, 6.0f)), 0.0f, 1e-3f);
}

TEST_F(GameObjectTest, LiveFlagFollowsSwitchesReparentingAndDestroys) {
  // p / {a / a1, b (off)}; both children toggled while p is off.
  GameObject& p = scene().create_object("p");
  GameObject& a = scene().create_object("a", &p);
  GameObject& a1 = scene().create_object("a1", &a);
  GameObject& b = scene().create_object("b", &p);
  b.init_active(false);
  auto& heard_a1 = add<Heard>(a1);
  auto& heard_b = add<Heard>(b);
  frames(1);
  EXPECT_TRUE(a1.is_live());
  EXPECT_FALSE(b.is_live());

  p.set_active(false);
  EXPECT_FALSE(a1.is_live());
  EXPECT_EQ(heard_a1.disables, 1);
  a.set_active(false);
  b.set_active(true);
  EXPECT_FALSE(b.is_live());
  EXPECT_EQ(heard_b.enables, 0);  // its parent is still off
  p.set_active(true);
  EXPECT_FALSE(a.is_live());
  EXPECT_FALSE(a1.is_live());
  EXPECT_TRUE(b.is_live());
  EXPECT_EQ(heard_a1.enables, 0);
  EXPECT_EQ(heard_b.enables, 1);

  // Reparenting under an off object takes the live flag with it, silently, as it always did.
  b.set_parent(&a);
  EXPECT_FALSE(b.is_live());
  a.set_active(true);
  EXPECT_TRUE(b.is_live());
  EXPECT_TRUE(a1.is_live());

  scene().destroy(a);
  for (GameObject* o : {&a, &a1, &b}) EXPECT_FALSE(o->is_live()) << o->name();
  EXPECT_TRUE(p.is_live());
}

TEST_F(GameObjectTest, LiveFlagMatchesTheParentWalkUnderRandomSwitching) {
  auto objs = chain(8);
  for (int i = 0; i < 8; ++i) objs.push_back(&scene().create_object("leaf" + std::to_string(i), objs[i]));
  std::mt19937 rng(3);
  std::uniform_int_distribution<std::size_t> pick(0, objs.size() - 1);
  for (int step = 0; step < 300; ++step) {
    GameObject& o = *objs[pick(rng)];
    if (step % 3 == 2) {
      GameObject* p = objs[pick(rng)];
      bool inside = false;
      for (GameObject* x = p; x; x = x->parent()) inside |= x == &o;
      if (!inside) o.set_parent(p);
    } else {
      o.set_active(!o.active_self());
    }
    for (GameObject* x : objs) ASSERT_EQ(x->is_live(), walked_live(*x)) << x->name() << " step " << step;
  }
}

class Base : public engine::Component {};
class Derived : public Base {};
class Other : public engine::Component {};

// Lookups are remembered: what is asked again must still be the first of its type, or none.
TEST_F(GameObjectTest, ComponentLookupsFollowTheComponentsAdded) {
  GameObject& o = scene().create_object("o");
  EXPECT_EQ(o.get<Base>(), nullptr);
  EXPECT_EQ(o.get<Other>(), nullptr);
  auto& derived = add<Derived>(o);
  EXPECT_EQ(o.get<Base>(), &derived);  // by a base type too
  EXPECT_EQ(o.get<Other>(), nullptr);
  auto& other = add<Other>(o);
  add<Base>(o);
  for (int i = 0; i < 3; ++i) {  // more types asked in turn than answers kept
    EXPECT_EQ(o.get<Base>(), &derived);
    EXPECT_EQ(o.get<Derived>(), &derived);
    EXPECT_EQ(o.get<Other>(), &other);
    EXPECT_EQ(o.get<Heard>(), nullptr);
  }
}

}  // namespace
