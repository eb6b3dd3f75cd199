// Fail reasons: what the player is told for each kind of zone or obstacle that fails a level.
#include "game/core/FailReason.h"

#include <gtest/gtest.h>

#include "../../engine/EngineFixture.h"
#include "engine/render/Render.h"
#include "engine/ui/Widgets.h"

namespace {

class FailReasonTest : public EngineTest {};

// The rows show which property decides. "Pond" is water through its look alone, "River" through
// its name alone. "RoadEnd" and "Works1" share tag and look, so only the name separates them.
// "Drop" has a look but yields an empty reason.
TEST_F(FailReasonTest, ByTagNameAndLook) {
  struct Case {
    const char* tag;
    const char* name;
    const char* look;  // the material of its "Look" child, "" for none
    const char* reason;
  } cases[] = {
      {"Fail", "South", "", "You left the road."},
      {"Fail", "Pond", "Water", "You drove into the water."},
      {"Fail", "Quarry", "Pit", "You fell into the pit."},
      {"Fail", "River", "", "You drove into the water."},
      {"Fail_Drive", "RoadEnd", "Barrier", "You hit the barrier."},
      {"Fail_Drive", "Works1", "Barrier", "You drove into the road works."},
      {"Drop", "Drop", "ZoneDrop", ""},
  };
  for (const Case& c : cases) {
    engine::GameObject& o = scene().create_object(c.name);
    o.tag = c.tag;
    // An empty look creates no child at all, rather than one with an unnamed material.
    if (*c.look) add<engine::Renderer>(scene().create_object("Look", &o)).material.name = c.look;
    EXPECT_EQ(FailReason::reason_for(o), c.reason) << c.tag << " " << c.name;
  }
}

TEST_F(FailReasonTest, APanelShowsTheLastReasonOrItsOwnText) {
  engine::GameObject& panel = scene().create_object("failp");
  // Kept off while its components are added and filled in, so the first activation sees the
  // finished panel.
  panel.set_active(false);
  auto& text = add<engine::Text>(panel);
  text.text = "Try the level again.";
  auto& reason = add<FailReason>(panel);
  reason.suffix = " Try again.";
  panel.set_active(true);
  // No reason has been noted in this test yet, so the text stays as written, without the suffix.
  EXPECT_EQ(text.text, "Try the level again.");
  panel.set_active(false);
  engine::GameObject& barrier = scene().create_object("RoadEnd");
  barrier.tag = "Fail_Drive";
  // Noted while the panel is off; the text changes when the panel is next shown, with the suffix
  // appended.
  FailReason::note(barrier);
  panel.set_active(true);
  EXPECT_EQ(text.text, "You hit the barrier. Try again.");
}

}  // namespace
