// The level's ground as it fills up: what each placed thing claims, and the ground slab's extent,
// so that the houses, trees and roadside planted after keep off it.
#pragma once
#include <vector>

#include "game/level/Geometry.h"
#include "game/level/Roads.h"

namespace game::level {

// An oriented rectangle on the ground.
struct Footprint {
  V2 c;
  double heading = 0, hw = 0, hl = 0;  // half sizes across (x) and along (z) the heading
  bool road = false;                   // a road's own strip: roadside props may stand on its pavement
};

bool overlaps(const Footprint& a, const Footprint& b);

class Site {
 public:
  explicit Site(const std::vector<Road>& roads) : roads(roads) {}

  void claim(V2 c, double heading, double hw, double hl, bool road = false) { claimed_.push_back({c, heading, hw, hl, road}); }
  void claim(const Footprint& f) { claimed_.push_back(f); }
  // Clear of everything claimed, and of the ground's edge strips.
  bool free(const Footprint& f) const;
  // Clear of everything claimed but the roads' own strips, and off every road's lanes and kerbs.
  bool roadside_free(const Footprint& f) const;
  void set_ground(V2 lo, V2 hi) {
    ground_lo = lo;
    ground_hi = hi;
    has_ground = true;
  }

  const std::vector<Road>& roads;
  bool has_ground = false;
  V2 ground_lo, ground_hi;

 private:
  std::vector<Footprint> claimed_;
};

}  // namespace game::level
