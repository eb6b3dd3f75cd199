// The route the display measures along: nearest points, sideways distance and points along it.
#include "game/core/Route.h"

#include <gtest/gtest.h>

namespace {

// An L: 100 m north, then 50 m east.
const game::Route kL({{0, 0}, {0, 100}, {50, 100}});

TEST(RouteTest, ProjectsOntoTheNearestPiece) {
  struct Case {
    glm::vec2 at;
    float s, lateral;
  } cases[] = {
      {{0, 0}, 0, 0},        // the start
      {{3, 40}, 40, 3},      // beside the first piece
      {{-2, 100}, 100, 2},   // just outside the bend
      {{20, 96}, 120, 4},    // beside the second piece, nearer it than the first
      {{60, 100}, 150, 10},  // past the end: held at the end
      {{0, -5}, 0, 5},       // before the start
  };
  for (const Case& c : cases) {
    const auto p = kL.project(c.at);
    EXPECT_NEAR(p.s, c.s, 1e-3) << c.at.x << "," << c.at.y;
    EXPECT_NEAR(p.lateral, c.lateral, 1e-3) << c.at.x << "," << c.at.y;
  }
  EXPECT_FLOAT_EQ(kL.length(), 150.0f);
}

TEST(RouteTest, PointsAlongAreClampedToTheEnds) {
  struct Case {
    float s;
    glm::vec2 at;
  } cases[] = {{-10, {0, 0}}, {0, {0, 0}}, {25, {0, 25}}, {100, {0, 100}}, {125, {25, 100}}, {400, {50, 100}}};
  for (const Case& c : cases) {
    const glm::vec2 p = kL.at(c.s);
    EXPECT_NEAR(p.x, c.at.x, 1e-3) << c.s;
    EXPECT_NEAR(p.y, c.at.y, 1e-3) << c.s;
  }
}

TEST(RouteTest, AnEmptyRouteMeasuresNothing) {
  const game::Route none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.project({5, 5}).s, 0.0f);
  EXPECT_EQ(none.at(10).x, 0.0f);
}

}  // namespace
