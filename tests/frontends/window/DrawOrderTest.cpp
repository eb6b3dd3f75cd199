// What the window draws and in which order: the 3D view's sort and culling, and the UI cover that
// hides everything beneath it.
#include "frontends/window/view/DrawOrder.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "../../engine/EngineFixture.h"
#include "engine/ui/Widgets.h"
#include "frontends/window/ui/UiLayout.h"
#include "frontends/window/ui/UiPainter.h"

namespace {

using window::DrawItem;

// The sorting tests feed bare draw items to order_for_drawing and compare the order that comes
// out, while the culling test asks a frustum about spheres around its edges. The UI tests build
// real canvases in a scene, lay them out for a 1280 by 720 window, and ask which item hides the 3D
// view or merely tints it. Both answers are indices into the layout, where the canvas itself takes
// item 0, and -1 means no item qualifies. Each UI case starts from a new canvas with the last one
// switched off, so its indices start over.
DrawItem item(float distance2, bool backdrop = false, const window::GpuMesh* tag = nullptr) {
  // The mesh pointer serves as a tag that tells items of equal distance apart; the matrix and
  // offset are neutral and the material is null.
  return DrawItem{glm::mat4(1.0f), tag, nullptr, glm::vec2(0.0f), distance2, false, backdrop};
}

// A see-through patch on the ground (a vehicle's soft shadow).
DrawItem patch(float distance2) {
  DrawItem d = item(distance2);
  d.ground_patch = true;
  return d;
}

std::vector<float> distances(const std::vector<DrawItem>& items) {
  std::vector<float> d;
  for (const DrawItem& i : items) d.push_back(i.distance2);
  return d;
}

TEST(DrawOrderTest, OpaqueNearToFarWithBackdropsLastAndSeeThroughFarToNearAfterTheGroundPatches) {
  std::vector<DrawItem> opaque = {item(400), item(900, true), item(25), item(100), item(4, true), item(25)};
  std::vector<DrawItem> transparent = {item(9), item(64), item(1), item(36)};
  window::order_for_drawing(opaque, transparent);
  // The backdrop at 4 is nearer than everything else and still comes after 400; the two backdrops
  // are near to far between themselves.
  EXPECT_EQ(distances(opaque), (std::vector<float>{25, 25, 100, 400, 4, 900}));
  EXPECT_EQ(opaque[4].backdrop, true);
  // Blending needs what lies behind to be drawn already, hence the reverse order here.
  EXPECT_EQ(distances(transparent), (std::vector<float>{64, 36, 9, 1}));

  // The patches on the ground go before every other see-through thing, however near they are,
  // and far to near among themselves.
  std::vector<DrawItem> none;
  std::vector<DrawItem> mixed = {item(9), patch(4), item(64), patch(81), item(1), patch(16)};
  window::order_for_drawing(none, mixed);
  // The patch at 4 goes before the item at 64, which plain far to near would put the other way
  // round.
  EXPECT_EQ(distances(mixed), (std::vector<float>{81, 16, 4, 64, 9, 1}));
  for (std::size_t i = 0; i < mixed.size(); ++i) EXPECT_EQ(mixed[i].ground_patch, i < 3) << i;
}

TEST(DrawOrderTest, EqualDistancesKeepTheSceneOrder) {
  const window::GpuMesh a, b, c;
  std::vector<DrawItem> opaque = {item(9, false, &a), item(9, false, &b), item(9, false, &c)};
  // This order differs from the one above, so a sort that broke ties by mesh address could not
  // pass both.
  std::vector<DrawItem> transparent = {item(4, false, &c), item(4, false, &a), item(4, false, &b)};
  window::order_for_drawing(opaque, transparent);
  EXPECT_EQ(opaque[0].mesh, &a);
  EXPECT_EQ(opaque[1].mesh, &b);
  EXPECT_EQ(opaque[2].mesh, &c);
  EXPECT_EQ(transparent[0].mesh, &c);
  EXPECT_EQ(transparent[1].mesh, &a);
  EXPECT_EQ(transparent[2].mesh, &b);
}

TEST(DrawOrderTest, TheViewVolumeKeepsWhatReachesIntoIt) {
  // An eye at the origin looking down -z, 60 degrees high, 16:9, from 0.3 m to 100 m.
  const glm::mat4 view_proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 100.0f) *
                              glm::lookAt(glm::vec3(0.0f), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
  const window::Frustum f(view_proj);
  // The frustum tests spheres, so what counts is how far each reaches. The one at z = -103 with
  // radius 5 reaches -98, inside the far plane at 100. At 10 m the view is about 10.3 m wide to
  // each side, which puts (30, 0, -10) some 13.8 m from the slanted right plane: radius 14 reaches
  // in, radius 1 does not. The last reaches only 0.2 m ahead, short of the near plane at 0.3.
  const struct {
    glm::vec3 centre;
    float radius;
    bool seen;
    const char* what;
  } cases[] = {
      {{0, 0, -10}, 1, true, "straight ahead"},
      {{0, 0, 10}, 1, false, "behind the eye"},
      {{0, 0, 10}, 12, true, "behind, but big enough to reach in front"},
      {{0, 0, -120}, 5, false, "beyond the far plane"},
      {{0, 0, -103}, 5, true, "past the far plane by less than its radius"},
      {{30, 0, -10}, 1, false, "far off to the right"},
      {{30, 0, -10}, 14, true, "off to the right, its edge inside"},
      {{0, 0, -0.1f}, 0.1f, false, "inside the near plane"},
  };
  for (const auto& c : cases) EXPECT_EQ(f.sees(c.centre, c.radius), c.seen) << c.what;
}

class UiCoverTest : public EngineTest {
 protected:
  // A fresh canvas holding one panel; the one before is switched off.
  engine::GameObject& panel(glm::vec4 color, bool stretch = true) {
    // Hidden objects are not laid out, so the old canvas no longer takes up any index.
    if (canvas_) canvas_->set_active(false);
    canvas_ = &scene().create_object("Canvas" + std::to_string(++count_));
    // The canvas fills the window, so a stretched child of it does too.
    add<engine::UiRect>(*canvas_).stretch = true;
    engine::GameObject& p = scene().create_object("Panel", canvas_);
    auto& r = add<engine::UiRect>(p);
    r.stretch = stretch;
    r.size = {200, 100};
    add<engine::Image>(p).color = color;
    return p;
  }
  int cover() {
    // The layout is built anew on each call, so changes a test has just made to the scene are
    // seen.
    window::UiLayout layout;
    layout.build(&scene(), 1280, 720);
    return window::opaque_cover(layout, 1280, 720);
  }
  int tint() {
    window::UiLayout layout;
    layout.build(&scene(), 1280, 720);
    const int k = window::view_tint(layout, 1280, 720);
    // Checked on every call: the colour must be that of the item found, or all zeros when there is
    // none. It is an EXPECT because gtest's ASSERT macros return without a value, which a function
    // returning int cannot do.
    EXPECT_EQ(window::view_tint_color(layout, 1280, 720),
              k >= 0 ? layout.items()[static_cast<std::size_t>(k)].image->color : glm::vec4(0.0f));
    return k;
  }
  // The canvas of the latest panel, null before the first. Tests also hang further objects on it,
  // which are laid out after the panel.
  engine::GameObject* canvas_ = nullptr;
  int count_ = 0;
};

TEST_F(UiCoverTest, OnlyAnOpaquePlainFullWindowPanelHidesWhatIsBeneath) {
  const glm::vec4 black{0, 0, 0, 1};
  panel(black);
  EXPECT_EQ(cover(), 1) << "a black panel over the whole window (item 0 is the canvas)";

  // Only the panel is switched off here; its canvas stays and is still item 0.
  panel(black).set_active(false);
  EXPECT_EQ(cover(), -1) << "a hidden full-window panel adds nothing";

  panel({0, 0, 0, 0.85f});
  EXPECT_EQ(cover(), -1) << "a see-through panel";

  panel({0, 0, 0, 0});
  EXPECT_EQ(cover(), -1) << "a fully transparent panel";

  panel(black, false);
  EXPECT_EQ(cover(), -1) << "a panel smaller than the window";

  panel(black).get<engine::Image>()->texture = "brick";
  EXPECT_EQ(cover(), -1) << "a textured panel may have see-through texels";

  auto& bar = *panel(black).get<engine::Image>();
  bar.filled = true;
  // The unfilled half would leave the view showing, though the rectangle and colour alone would
  // pass.
  bar.set_fill(0.5f);
  EXPECT_EQ(cover(), -1) << "a half-filled bar";

  add<engine::Button>(panel(black));
  EXPECT_EQ(cover(), -1) << "a button has round corners";

  engine::GameObject& first = panel(black);
  engine::GameObject& second = scene().create_object("Loading", canvas_);
  add<engine::UiRect>(second).stretch = true;
  add<engine::Image>(second).color = {0.1f, 0.2f, 0.3f, 1.0f};
  ASSERT_TRUE(first.active_self());
  // The canvas is 0, the first panel 1 and the second 2. Everything below the answer is hidden, so
  // the topmost cover hides the most.
  EXPECT_EQ(cover(), 2) << "of two covers the later one, drawn on top";
}

TEST_F(UiCoverTest, OnlyASeeThroughPlainFullWindowPanelUnderAllTheUiTintsThe3DView) {
  const glm::vec4 dim{0, 0, 0, 0.3f};
  panel(dim);
  EXPECT_EQ(tint(), 1) << "a dimming panel over the whole window (item 0 is the canvas, which draws nothing)";

  panel({0, 0, 0, 1});
  EXPECT_EQ(tint(), -1) << "an opaque panel hides the view instead";

  panel({0, 0, 0, 0});
  EXPECT_EQ(tint(), -1) << "a fully transparent panel draws nothing";

  panel(dim, false);
  EXPECT_EQ(tint(), -1) << "a panel smaller than the window";

  panel(dim).get<engine::Image>()->texture = "brick";
  EXPECT_EQ(tint(), -1) << "a textured panel";

  add<engine::Button>(panel(dim));
  EXPECT_EQ(tint(), -1) << "a button has round corners";

  // Something drawn before the panel would end up under the tint, so the UI keeps its order.
  panel(dim).set_active(false);
  engine::GameObject& label = scene().create_object("Label", canvas_);
  add<engine::UiRect>(label).size = {100, 20};
  add<engine::Text>(label).text = "first";
  engine::GameObject& over = scene().create_object("Dim", canvas_);
  add<engine::UiRect>(over).stretch = true;
  add<engine::Image>(over).color = dim;
  EXPECT_EQ(tint(), -1) << "a text drawn before the dimming panel";
  label.set_active(false);
  // The dimming panel moves from item 2 to item 1 once the label is out of the layout.
  EXPECT_EQ(tint(), 1) << "with the text hidden the panel is first again (hidden objects are not laid out)";

  // The dimming panel alone would give 1, as in the first case; the cover added on top of it is
  // what changes the answer.
  auto& a = panel(dim);
  engine::GameObject& b = scene().create_object("Cover", canvas_);
  add<engine::UiRect>(b).stretch = true;
  add<engine::Image>(b).color = {0.1f, 0.2f, 0.3f, 1.0f};
  (void)a;
  EXPECT_EQ(tint(), -1) << "an opaque cover above hides the view anyway";
}

}  // namespace
