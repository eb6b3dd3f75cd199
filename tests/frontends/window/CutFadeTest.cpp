// How a cut to black is drawn: eased in when it comes on and eased out after it goes off, within
// 0.3 s, with what the game switched left as it is.
#include "frontends/window/ui/CutFade.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Widgets.h"
#include "frontends/window/ui/UiLayout.h"

namespace {

using window::CutFade;
using window::UiItem;

constexpr int kW = 1280, kH = 720;

TEST(CutFadeTest, TheEasingRisesAndFallsSteadilyWithinThreeTenthsOfASecond) {
  ASSERT_LE(CutFade::kSeconds, 0.3);
  EXPECT_FLOAT_EQ(window::cut_in_alpha(0.0), 0.0f);
  EXPECT_FLOAT_EQ(window::cut_in_alpha(CutFade::kSeconds), 1.0f);
  EXPECT_FLOAT_EQ(window::cut_out_alpha(0.0, 0.8f), 0.8f);
  EXPECT_FLOAT_EQ(window::cut_out_alpha(CutFade::kSeconds, 0.8f), 0.0f);
  float last_in = 0.0f, last_out = 1.0f;
  for (double t = 0.0; t <= 0.3; t += 1.0 / 60.0) {
    EXPECT_GE(window::cut_in_alpha(t), last_in);
    EXPECT_LE(window::cut_out_alpha(t, 1.0f), last_out);
    last_in = window::cut_in_alpha(t);
    last_out = window::cut_out_alpha(t, 1.0f);
  }
}

class CutFadeFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    black_.color = {0, 0, 0, 1};
    dim_.color = {0, 0, 0, 0.85f};
    loading_.color = {0.04f, 0.05f, 0.08f, 1};
  }
  // One frame's layout: the HUD, then whichever panels are on.
  std::vector<UiItem> frame(bool cut, bool dim = false, bool loading = false) {
    std::vector<UiItem> items;
    items.push_back({.id = 1, .rect = {20, 20, 200, 60}, .image = &hud_});
    if (dim) items.push_back({.id = 2, .rect = {0, 0, kW, kH}, .image = &dim_});
    if (loading) items.push_back({.id = 3, .rect = {0, 0, kW, kH}, .image = &loading_});
    if (cut) items.push_back({.id = 4, .rect = {0, 0, kW, kH}, .image = &black_});
    return items;
  }
  // The cut's drawn alpha this frame, or -1 when it is not in the layout.
  float step(bool cut, double now, const void* scene = nullptr) {
    if (!scene) scene = &scene_a_;
    items_ = frame(cut);
    fade_.apply(items_, scene, kW, kH, now);
    for (const UiItem& it : items_)
      if (it.id == 4) return it.alpha;
    return -1.0f;
  }

  engine::Image hud_, black_, dim_, loading_;
  int scene_a_ = 0, scene_b_ = 0;
  CutFade fade_;
  std::vector<UiItem> items_;
};

TEST_F(CutFadeFrames, ACutComingOnMidSceneEasesInAndOneGoingOffLeavesAVeilThatClears) {
  double now = 10.0;
  EXPECT_EQ(step(false, now), -1.0f);
  EXPECT_FLOAT_EQ(fade_.veil(), 0.0f);
  // On: clear at once, half way at half the time, whole by the end.
  EXPECT_FLOAT_EQ(step(true, now += 1.0 / 60.0), 0.0f);
  EXPECT_NEAR(step(true, now + CutFade::kSeconds / 2), 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(step(true, now += CutFade::kSeconds), 1.0f);
  EXPECT_FLOAT_EQ(step(true, now += 2.0), 1.0f);
  EXPECT_FLOAT_EQ(fade_.veil(), 0.0f);
  // Off: the panel is gone from the layout at once; the veil it leaves starts black and clears.
  EXPECT_EQ(step(false, now += 1.0 / 60.0), -1.0f);
  EXPECT_FLOAT_EQ(fade_.veil(), 1.0f);
  step(false, now + CutFade::kSeconds / 2);
  EXPECT_NEAR(fade_.veil(), 0.5f, 1e-4f);
  step(false, now + 0.3);
  EXPECT_FLOAT_EQ(fade_.veil(), 0.0f);
}

TEST_F(CutFadeFrames, ItNeverFlashesClearAndLeavesOtherPanelsAlone) {
  const struct {
    const char* what;
    bool dim, loading;
  } others[] = {{"a dimmed menu", true, false}, {"a loading panel", false, true}};
  for (const auto& o : others) {
    SCOPED_TRACE(o.what);
    CutFade fade;
    auto items = frame(false, o.dim, o.loading);
    fade.apply(items, &scene_a_, kW, kH, 1.0);
    items = frame(false, o.dim, o.loading);
    fade.apply(items, &scene_a_, kW, kH, 1.1);
    for (const UiItem& it : items) EXPECT_FLOAT_EQ(it.alpha, 1.0f);
  }

  // On when a scene starts: drawn whole from its first frame.
  EXPECT_FLOAT_EQ(step(true, 5.0, &scene_b_), 1.0f);
  // Off and straight back on while the veil clears: on from the veil's darkness.
  step(false, 6.0, &scene_b_);
  step(false, 6.0 + CutFade::kSeconds / 2, &scene_b_);
  const float veil = fade_.veil();
  EXPECT_NEAR(step(true, 6.0 + CutFade::kSeconds / 2 + 1e-6, &scene_b_), veil, 1e-3f);
  // A new scene: no veil carried over from the last one.
  step(false, 7.0, &scene_b_);
  EXPECT_GT(fade_.veil(), 0.0f);
  step(false, 7.0 + 1.0 / 60.0, &scene_a_);
  EXPECT_FLOAT_EQ(fade_.veil(), 0.0f);
}

}  // namespace
