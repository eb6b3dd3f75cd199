// The layout's pointer rule for dialogs: a card's backdrop covers the window behind the card, so a
// click beside the card reaches nothing under it, while the card's own buttons still take theirs.
#include "frontends/window/ui/UiLayout.h"

#include <gtest/gtest.h>

#include "../../engine/EngineFixture.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widgets.h"

namespace {

class UiLayoutTest : public EngineTest {
 protected:
  engine::GameObject& widget(const char* name, engine::GameObject* parent, glm::vec2 size, bool button) {
    engine::GameObject& o = scene().create_object(name, parent);
    auto& r = add<engine::UiRect>(o);
    r.anchor = {0.5f, 0.5f};
    r.size = size;
    add<engine::Image>(o);
    if (button) add<engine::Button>(o);
    return o;
  }
};

TEST_F(UiLayoutTest, ACardsBackdropTakesTheClicksAroundItAndNotOnIt) {
  engine::GameObject& canvas = scene().create_object("Canvas");
  add<engine::UiRect>(canvas).stretch = true;
  engine::GameObject& menu_button = widget("Play", &canvas, {1200, 600}, true);
  engine::GameObject& card = widget("Card", &canvas, {400, 200}, false);
  engine::GameObject& ok = widget("Ok", &card, {100, 50}, true);
  const struct {
    bool backdrop;
    glm::vec2 at;
    const engine::GameObject* reaches;
  } cases[] = {
      {false, {100, 100}, &menu_button},  // no backdrop: the menu behind a card stays live
      {true, {100, 100}, nullptr},
      {true, {640, 360}, &ok},
      {true, {640, 300}, nullptr},  // the card itself, beside its button
  };
  for (const auto& c : cases) {
    card.get<engine::Image>()->backdrop = c.backdrop ? glm::vec4(0, 0, 0, 0.6f) : glm::vec4(0.0f);
    window::UiLayout layout;
    layout.build(&scene(), 1280, 720);
    const int k = layout.hit(c.at);
    const engine::GameObject* got = k >= 0 ? layout.items()[static_cast<std::size_t>(k)].object : nullptr;
    EXPECT_EQ(got, c.reaches) << c.backdrop << " at " << c.at.x << "," << c.at.y;
    if (c.backdrop) {
      // Drawn over the whole window, before the card and after what it covers.
      const int back = layout.find(0), menu = layout.find(menu_button.id()), own = layout.find(card.id());
      ASSERT_GE(back, 0);
      EXPECT_LT(menu, back);
      EXPECT_LT(back, own);
      EXPECT_EQ(layout.items()[static_cast<std::size_t>(back)].rect, glm::vec4(0, 0, 1280, 720));
    }
  }
}

}  // namespace
