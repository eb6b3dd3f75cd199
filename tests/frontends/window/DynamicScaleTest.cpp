// The view's dynamic scale: what it gives up in which order, what it ignores, and that a device
// just too slow for a step does not make it swing back and forth.
#include "frontends/window/view/DynamicScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using window::DynamicScale;
using Step = DynamicScale::Step;

// Feeds whole judgements of frames whose cost the step decides; returns the step after each.
std::vector<Step> run(DynamicScale& d, int judgements, const std::function<double(Step)>& cost) {
  std::vector<Step> after;
  for (int j = 0; j < judgements; ++j) {
    for (int f = 0; f < DynamicScale::kWindow; ++f) d.frame(cost(d.step()));
    after.push_back(d.step());
  }
  return after;
}

void expect_steps(const std::vector<Step>& got, const std::vector<Step>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].scale, want[i].scale, 1e-5f) << what << ", judgement " << i;
    EXPECT_EQ(got[i].detail, want[i].detail) << what << ", judgement " << i;
    EXPECT_EQ(got[i].shadows, want[i].shadows) << what << ", judgement " << i;
    EXPECT_EQ(got[i].edges, want[i].edges) << what << ", judgement " << i;
  }
}

TEST(DynamicScaleTest, StartsNearTheBottomClimbsWhileCheapAndGivesUpPixelsFirstWhenSlow) {
  DynamicScale d;
  d.reset(1.0f, 2, true);
  // At the bottom with the middle tier's detail, never more.
  EXPECT_EQ(d.step(), (Step{0.5f, 1, false}));
  EXPECT_TRUE(d.shadows_dropped());
  // Pixels as far as their cost allows, but the floor's detail first: at 5 ms 0.5 * sqrt(10 / 5)
  // = 0.71, held at the floor (0.6) while the high tier's detail and the shadow map come back; then
  // 0.6 * sqrt(2) = 0.849, so 0.8; from there the top.
  expect_steps(run(d, 7, [](Step) { return 5.0; }),
               {{0.6f, 1, false}, {0.6f, 2, false}, {0.6f, 2, true}, {0.8f, 2, true}, {1.0f, 2, true}, {1.0f, 2, true},
                {1.0f, 2, true}},
               "climbing");
  EXPECT_FALSE(d.shadows_dropped());
  // Four times the budget aims at half the pixels' side at once, but stops at the floor; then the
  // shadow map goes, then the high tier's detail, then pixels below the floor, then the middle
  // tier's detail.
  expect_steps(run(d, 6, [](Step) { return 40.0; }),
               {{0.6f, 2, true}, {0.6f, 2, false}, {0.6f, 1, false}, {0.5f, 1, false}, {0.5f, 0, false}, {0.5f, 0, false}},
               "falling");
}

TEST(DynamicScaleTest, TheEdgePassGoesAfterTheShadowsAndComesBackBeforeThem) {
  DynamicScale d;
  d.reset(1.0f, 2, true, true);
  EXPECT_EQ(d.step(), (Step{0.5f, 1, false, false}));
  expect_steps(run(d, 5, [](Step) { return 5.0; }),
               {{0.6f, 1, false, false}, {0.6f, 2, false, false}, {0.6f, 2, false, true}, {0.6f, 2, true, true},
                {0.8f, 2, true, true}},
               "climbing");
  expect_steps(run(d, 5, [](Step) { return 40.0; }),
               {{0.6f, 2, true, true}, {0.6f, 2, false, true}, {0.6f, 2, false, false}, {0.6f, 1, false, false},
                {0.5f, 1, false, false}},
               "falling");
  // The low tier has nothing else to give up: the pass goes first, then pixels below the floor.
  d.reset(0.6f, 0, false, true);
  EXPECT_EQ(d.step(), (Step{0.5f, 0, false, false}));
  expect_steps(run(d, 3, [](Step) { return 5.0; }),
               {{0.6f, 0, false, false}, {0.6f, 0, false, true}, {0.6f, 0, false, true}}, "low, cheap");
  expect_steps(run(d, 2, [](Step) { return 13.0; }), {{0.6f, 0, false, false}, {0.5f, 0, false, false}}, "low, slow");
}

TEST(DynamicScaleTest, LowTiersOnlyScaleAndStepsStayOnTheGrid) {
  struct Case {
    float ceiling;
    int detail;
    std::vector<float> scales;  // after each judgement, with frames at 13 ms whatever the step
  };
  // Each aims at the first step at or below scale * sqrt(10 / 13): 0.75 -> 0.658 -> 0.65.
  const std::vector<Case> cases = {
      {0.75f, 1, {0.65f, 0.55f, 0.5f, 0.5f}},
      {0.6f, 0, {0.5f, 0.5f}},
      {0.62f, 0, {0.5f, 0.5f}},
      {0.5f, 0, {0.5f}},
  };
  for (const Case& c : cases) {
    DynamicScale d;
    d.reset(c.ceiling, c.detail, false);
    run(d, 10, [](Step) { return 3.0; });
    ASSERT_EQ(d.step(), (Step{c.ceiling, c.detail, false})) << c.ceiling;
    const auto steps = run(d, static_cast<int>(c.scales.size()), [](Step) { return 13.0; });
    for (std::size_t i = 0; i < c.scales.size(); ++i) {
      EXPECT_NEAR(steps[i].scale, c.scales[i], 1e-5f) << c.ceiling << " judgement " << i;
      EXPECT_FALSE(steps[i].shadows);
    }
    EXPECT_EQ(steps.back().detail, 0);  // the middle tier's last step is the low tier's detail
  }
}

TEST(DynamicScaleTest, AfterASlowStartClimbsBackToTheLargestStepItsFramesAllow) {
  // 1 ms plus 16 ms a full window's pixels (a fifth less without shadows): 0.7 costs 8.8 ms,
  // 0.75 would cost 10.0 (and is judged by 0.7's cost grown by its pixels, 10.1).
  DynamicScale d;
  d.reset(1.0f, 2, true);
  int judged = 0;
  const auto steps = run(d, 40, [&judged](Step s) {
    ++judged;
    return judged <= 5 * DynamicScale::kWindow ? 60.0 : 1.0 + 16.0 * s.scale * s.scale * (s.shadows ? 1.0 : 0.8);
  });
  EXPECT_EQ(steps[4], (Step{0.5f, 0, false}));  // the slow start held it at the bottom
  EXPECT_NEAR(steps.back().scale, 0.7f, 1e-5f);
  EXPECT_TRUE(steps.back().shadows);
  EXPECT_EQ(steps.back().detail, 2);
  EXPECT_TRUE(d.settled());
}

TEST(DynamicScaleTest, OneSlowFrameInAJudgementMovesNothing) {
  DynamicScale d;
  d.reset(1.0f, 2, true);
  run(d, 10, [](Step) { return 3.0; });
  ASSERT_EQ(d.step(), (Step{1.0f, 2, true}));
  for (int j = 0; j < 10; ++j)
    for (int f = 0; f < DynamicScale::kWindow; ++f) EXPECT_FALSE(d.frame(f == 3 ? 200.0 : 9.0));
  EXPECT_EQ(d.step(), (Step{1.0f, 2, true}));
  EXPECT_TRUE(d.settled());
  // Two in a judgement are a stutter, though the median is well within budget.
  for (int f = 0; f < DynamicScale::kWindow; ++f) d.frame(f == 3 || f == 8 ? 20.0 : 9.0);
  EXPECT_LT(d.step().scale, 1.0f);
}

TEST(DynamicScaleTest, AStepThatCannotHoldIsTriedLessAndLessOften) {
  // Over budget above 0.75, well under it at 0.75 and below: each try of 0.8 fails.
  DynamicScale d;
  d.reset(1.0f, 2, true);
  const auto steps = run(d, 400, [](Step s) { return s.scale > 0.76f ? 12.0 : 5.0; });
  int at_slow = 0, tries = 0;
  for (std::size_t i = 100; i < steps.size(); ++i) {
    EXPECT_GE(steps[i].scale, 0.75f - 1e-5f) << i;
    if (steps[i].scale > 0.76f) {
      ++at_slow;
      if (steps[i - 1].scale < 0.76f) ++tries;
    }
  }
  // The wait doubles after each failed try (up to 64 judgements): a handful in 300 judgements, each
  // back at once to the step that held.
  EXPECT_LE(tries, 6);
  EXPECT_EQ(at_slow, tries);
  EXPECT_TRUE(steps.back().shadows);
}


// A device whose GPU memory is the process's: what each step it has drawn put in the memory's peak
// (a little under what the scale reckons, as the driver measured), against a budget.
struct MemoryDevice {
  double base = 100.0, peak = 100.0;
  double mb(Step s) const {
    const double pixels = 1280.0 * 720.0 * s.scale * s.scale * 15.0 / (1024.0 * 1024.0);
    return base + pixels + (s.detail >= 1 ? 0.9 : 0.0) + (s.detail >= 2 ? 4.2 : 0.0) + (s.shadows ? 4.8 : 0.0);
  }
  void draw(Step s) { peak = std::max(peak, mb(s)); }
};

TEST(DynamicScaleTest, ClimbsOnlyAsFarAsTheMemoryBudgetAllows) {
  struct Case {
    double budget;  // over the device's base
    Step top;       // where cheap frames leave it
  };
  // The bottom picture takes 3.3 MB, the floor's 4.7. Reckoned: 1 MB the middle detail, 4.5 the
  // high, 5 the shadow map, 14 MB a full window's picture (by its area: 0.55 reckons 0.7 MB more than
  // 0.5, 0.6 1.5; 0.75 2.8 MB more than 0.6, 0.8 3.9).
  const std::vector<Case> cases = {
      {40.0, {1.0f, 2, true}},
      {4.5, {0.5f, 1, false}},
      {9.5, {0.6f, 1, false}},
      {11.0, {0.6f, 2, false}},
      {15.3, {0.6f, 2, true}},
      {18.0, {0.75f, 2, true}},
  };
  for (const Case& c : cases) {
    DynamicScale d;
    MemoryDevice dev;
    d.set_window_pixels(1280.0 * 720.0);
    d.limit_memory([&] { return dev.base + c.budget - dev.peak; });
    d.reset(1.0f, 2, true);
    run(d, 30, [&](Step s) {
      dev.draw(s);
      return 3.0;
    });
    EXPECT_EQ(d.step(), c.top) << c.budget;
    EXPECT_LE(dev.peak, dev.base + c.budget) << c.budget;
  }
}

TEST(DynamicScaleTest, ClimbsBackFreelyToWhatItHasDrawnBefore) {
  // Room for the top and no more: once there, slow frames take it to the bottom, and cheap ones
  // bring it back up, though the room left is nil (what it draws again is in the peak already).
  DynamicScale d;
  MemoryDevice dev;
  d.set_window_pixels(1280.0 * 720.0);
  d.limit_memory([&] { return dev.base + 28.0 - dev.peak; });
  d.reset(1.0f, 2, true);
  bool slow = false;
  const auto cost = [&](Step s) {
    dev.draw(s);
    return slow ? 40.0 : 3.0;
  };
  run(d, 30, cost);
  ASSERT_EQ(d.step(), (Step{1.0f, 2, true}));
  const double peak = dev.peak;
  slow = true;
  run(d, 8, cost);
  ASSERT_EQ(d.step(), (Step{0.5f, 0, false}));
  slow = false;
  run(d, 40, cost);
  EXPECT_EQ(d.step(), (Step{1.0f, 2, true}));
  EXPECT_EQ(dev.peak, peak);
}

}  // namespace
