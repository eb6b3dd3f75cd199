// The level's claimed ground: separating-axis tests of rectangles, and the ground's edges.
#include "game/level/Site.h"

#include <algorithm>
#include <cmath>

namespace game::level {

// Rectangles that just touch count as overlapping: two unturned ones with hw 1, centred 2 m apart
// in x, have a distance equal to their summed reach.
bool overlaps(const Footprint& a, const Footprint& b) {
  // Separating axes of two rectangles: the two axes of each.
  const V2 axes[4] = {right_of(a.heading), forward_of(a.heading), right_of(b.heading), forward_of(b.heading)};
  for (const V2& ax : axes) {
    auto reach = [&](const Footprint& f) {
      return std::fabs(dot(right_of(f.heading), ax)) * f.hw + std::fabs(dot(forward_of(f.heading), ax)) * f.hl;
    };
    // One axis with a gap is enough to prove them apart.
    if (std::fabs(dot(b.c - a.c, ax)) > reach(a) + reach(b)) return false;
  }
  return true;
}

bool Site::free(const Footprint& f) const {
  for (auto& c : claimed_)
    if (overlaps(f, c)) return false;
  if (has_ground) {
    // Uses the circle round the rectangle, so the heading does not matter: half sizes 3 and 4 give
    // 5, and 13 with the strip.
    const double r = std::sqrt(f.hw * f.hw + f.hl * f.hl) + 8;  // off the edge strips too
    if (f.c.x - r < ground_lo.x || f.c.x + r > ground_hi.x || f.c.z - r < ground_lo.z || f.c.z + r > ground_hi.z)
      return false;
  }
  return true;
}

bool Site::roadside_free(const Footprint& f) const {
  for (auto& c : claimed_)
    if (!c.road && overlaps(f, c)) return false;
  for (auto& r : roads)
    for (std::size_t i = 0; i + 1 < r.pts.size(); ++i) {
      const V2 d = r.pts[i + 1] - r.pts[i];
      // Clamped to the segment, so past its ends the distance is to the end point. This lane test
      // stands in for the skipped road claims, which cover the pavement too.
      const double t = std::clamp(dot(f.c - r.pts[i], d) / dot(d, d), 0.0, 1.0);
      if (length(f.c - (r.pts[i] + d * t)) < r.width / 2 + kKerbWidth + std::max(f.hw, f.hl) + 0.1) return false;
    }
  if (has_ground && (f.c.x < ground_lo.x + 4 || f.c.x > ground_hi.x - 4 || f.c.z < ground_lo.z + 4 || f.c.z > ground_hi.z - 4))
    return false;
  return true;
}

}  // namespace game::level
