// The per-frame calls: in tree order, as the scene stands when the frame's calls begin, whatever
// was switched, spawned, destroyed or reparented in the frames before or during the calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "engine/scene/Scene.h"

namespace {

using engine::GameObject;

std::vector<std::string> g_log;

class Logger : public engine::Component {
 public:
  void update() override { g_log.push_back(object().name()); }
};

// Runs the step of its plan for the current frame, then logs like the others.
class Actor : public engine::Component {
 public:
  std::vector<std::function<void()>> plan;
  std::size_t frame = 0;
  void update() override {
    g_log.push_back(object().name());
    if (frame < plan.size() && plan[frame]) plan[frame]();
    ++frame;
  }
};

class UpdateListTest : public EngineTest {
 protected:
  GameObject& logged(const std::string& name, GameObject* parent = nullptr) {
    GameObject& o = scene().create_object(name, parent);
    add<Logger>(o);
    return o;
  }
  std::vector<std::string> frame() {
    g_log.clear();
    frames(1);
    return g_log;
  }
};

using Names = std::vector<std::string>;

TEST_F(UpdateListTest, OrderFollowsTheTreeAndChangesTakeEffectFromTheNextFrame) {
  GameObject& a = scene().create_object("A");
  auto& actor = add<Actor>(a);
  GameObject& b = logged("B");
  GameObject& b1 = logged("B1", &b);
  GameObject& b2 = logged("B2", &b);
  b2.init_active(false);
  GameObject& c = logged("C");
  auto* c_logger = c.get<Logger>();

  actor.plan = {
      nullptr,
      [&] {  // mid-frame: a later one switched off, one switched on, a spawn, a destroy
        c_logger->set_enabled(false);
        b2.set_active(true);
        add<Logger>(scene().create_object("D", &b));
        engine::destroy(b1);
      },
      [&] { c_logger->set_enabled(true); },  // already started: back in the list next frame
      nullptr,
      [&] { b2.set_parent(&c); },
      [&] {  // a whole subtree off and a child toggled while it is off, then all back
        b.set_active(false);
        b.child(0).set_active(false);
      },
      [&] { b.set_active(true); },
  };
  EXPECT_EQ(frame(), (Names{"A", "B", "B1", "C"}));
  EXPECT_EQ(frame(), (Names{"A", "B"}));  // C was switched off before its turn; B1 destroyed
  EXPECT_EQ(frame(), (Names{"A", "B", "B2", "D"}));
  EXPECT_EQ(frame(), (Names{"A", "B", "B2", "D", "C"}));
  EXPECT_EQ(frame(), (Names{"A", "B", "B2", "D", "C"}));
  EXPECT_EQ(frame(), (Names{"A", "C", "B2"}));  // B2 now under C; B went off before its turn
  EXPECT_EQ(frame(), (Names{"A", "C", "B2"}));  // back on during the frame: called from the next
  EXPECT_EQ(frame(), (Names{"A", "B", "C", "B2"}));  // D stayed off
}

TEST_F(UpdateListTest, ManyComponentsJoiningAtOnceKeepTheTreeOrder) {
  // Enough joins in one frame to be gathered afresh, next to a few placed one by one.
  GameObject& root = scene().create_object("root");
  Names want;
  for (int i = 0; i < 40; ++i) {
    logged("n" + std::to_string(i), &root);
    want.push_back("n" + std::to_string(i));
  }
  EXPECT_EQ(frame(), want);
  root.child(3).set_active(false);
  root.child(30).set_active(false);
  frame();
  root.child(30).set_active(true);
  root.child(3).set_active(true);
  EXPECT_EQ(frame(), want);
}

// A class without a per-frame call of its own, and one made from it that has one.
class Quiet : public engine::Component {};
class LoudQuiet : public Quiet {
 public:
  void update() override { g_log.push_back(object().name()); }
};

TEST_F(UpdateListTest, ComponentsWithoutAPerFrameCallLeaveTheListAndStayOut) {
  GameObject& a = logged("A");
  GameObject& q = scene().create_object("Q");
  auto& quiet = add<Quiet>(q);
  add<LoudQuiet>(scene().create_object("L"));
  logged("B");
  EXPECT_EQ(frame(), (Names{"A", "L", "B"}));
  EXPECT_EQ(scene().update_list().size(), 3u);
  quiet.set_enabled(false);  // back on: it joins and leaves again
  quiet.set_enabled(true);
  q.set_parent(&a);  // the list gathered afresh
  EXPECT_EQ(frame(), (Names{"A", "L", "B"}));
  EXPECT_EQ(frame(), (Names{"A", "L", "B"}));
  EXPECT_EQ(scene().update_list().size(), 3u);
}

}  // namespace
