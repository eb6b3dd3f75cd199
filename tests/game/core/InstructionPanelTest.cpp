// Instruction panels: the banner after a few seconds or at OK, never switched off; back in full
// each time the game shows the panel again; a banner not drawn while the game holds the screen.
#include "game/core/InstructionPanel.h"

#include <gtest/gtest.h>

#include "../../engine/EngineFixture.h"

namespace {

// A first sentence keeps its end mark and drops the rest. The long message has no early sentence
// end, so it is cut at a word boundary, after 51 characters, and gets three dots. An empty message
// stays empty.
TEST(InstructionPanelTest, OneLineIsTheFirstSentenceOrItsFirstWords) {
  struct Case {
    const char* message;
    const char* line;
  } cases[] = {
      {"Stop in the green zone.", "Stop in the green zone."},
      {"Passenger on board! Follow the blue arrows.", "Passenger on board!"},
      {"Follow the green arrows to the bus stop and stop in the green zone to pick up the passenger.",
       "Follow the green arrows to the bus stop and stop in..."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(InstructionPanel::one_line(c.message), c.line) << c.message;
}

class InstructionPanelScene : public EngineTest {
 protected:
  // The panel is switched off before the text, button and InstructionPanel are added, so each
  // test's first set_active(true) is the first showing with every field set.
  void SetUp() override {
    EngineTest::SetUp();
    panel_ = &scene().create_object("Panel");
    auto& rect = add<engine::UiRect>(*panel_);
    rect.size = {780, 140};
    rect.offset = {0, 112};
    panel_->set_active(false);
    auto& text_obj = scene().create_object("Text", panel_);
    add<engine::UiRect>(text_obj).size = {640, 120};
    text_ = &add<engine::Text>(text_obj);
    text_->text = "Follow the arrows. Then stop.";
    text_->font_size = 30;
    ok_ = &scene().create_object("Ok", panel_);
    ip_ = &add<InstructionPanel>(*panel_);
    ip_->text = *text_;
    ip_->ok = ok_;
    // Short enough for the tests to run past it in a few frames() calls.
    ip_->seconds = 2;
  }
  engine::GameObject* panel_ = nullptr;
  engine::GameObject* ok_ = nullptr;
  engine::Text* text_ = nullptr;
  InstructionPanel* ip_ = nullptr;
};

TEST_F(InstructionPanelScene, ShrinksAfterItsSecondsAndStaysOn) {
  panel_->set_active(true);
  frames(60);
  EXPECT_FALSE(ip_->banner);
  EXPECT_EQ(text_->text, "Follow the arrows. Then stop.");
  // Brings the total to 121 frames, which must exceed the two seconds, while the first 60 must
  // not.
  frames(61);
  EXPECT_TRUE(ip_->banner);
  EXPECT_TRUE(panel_->active_self());
  EXPECT_EQ(text_->text, "Follow the arrows.");
  // Compared with the component's own banner_size, so the test still holds if that size is
  // changed.
  EXPECT_EQ(panel_->get<engine::UiRect>()->size, ip_->banner_size);
  EXPECT_FALSE(ok_->active_self());
}

TEST_F(InstructionPanelScene, OkMakesTheBannerAtOnceAndAFreshShowOpensInFull) {
  panel_->set_active(true);
  frames(1);
  // One frame is far from the two seconds, so the banner here can only come from the dismissal.
  ip_->Dismiss();
  EXPECT_TRUE(ip_->banner);
  EXPECT_TRUE(panel_->active_self());
  // The game hides the panel and shows it again later: the whole message, the OK, the timer anew.
  panel_->set_active(false);
  panel_->set_active(true);
  EXPECT_FALSE(ip_->banner);
  EXPECT_EQ(text_->text, "Follow the arrows. Then stop.");
  // Font size and panel size must return to the values given in SetUp, not those of the banner.
  EXPECT_FLOAT_EQ(text_->font_size, 30.0f);
  EXPECT_EQ(panel_->get<engine::UiRect>()->size, glm::vec2(780, 140));
  EXPECT_TRUE(ok_->active_self());
  // Still within two seconds of the second showing, so the full message must remain.
  frames(90);
  EXPECT_FALSE(ip_->banner);
}

TEST_F(InstructionPanelScene, ACoveredBannerIsNotDrawnAndStaysOn) {
  auto& look = add<engine::Image>(*panel_);
  panel_->set_active(true);
  frames(1);
  ip_->set_covered(true);  // a full panel the game shows during a staged scene stays in view
  EXPECT_TRUE(look.enabled() && text_->enabled());
  ip_->Dismiss();
  EXPECT_TRUE(ip_->banner);
  EXPECT_FALSE(look.enabled() || text_->enabled());
  EXPECT_TRUE(panel_->active_self());
  ip_->set_covered(false);
  EXPECT_TRUE(look.enabled() && text_->enabled());
  // Covered as a banner, then shown again by the game: in full and in view.
  ip_->set_covered(true);
  panel_->set_active(false);
  panel_->set_active(true);
  EXPECT_FALSE(ip_->banner);
  EXPECT_TRUE(look.enabled() && text_->enabled());
}

}  // namespace
