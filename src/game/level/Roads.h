// A level's roads: read from the description, laid as lanes, kerbs and pavements, and handed on as
// streets for the traffic; and the ground slab under them.
#pragma once
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/level/Geometry.h"

namespace game::level {

class Description;
class Site;
struct Look;

struct Road {
  std::vector<V2> pts;
  std::vector<double> cum;  // arc length at each point
  double width = 9;
  double pavement = 3;
  bool kerb = true;
  std::string material = "Road";

  double total() const { return cum.back(); }
  double outer() const { return width / 2 + (kerb ? kKerbWidth : 0) + pavement; }
  // Position and heading at arc length s, `offset` metres to the right of the centre line.
  void pose(double s, double offset, V2& at, double& heading) const {
    s = std::clamp(s, 0.0, total());
    std::size_t i = 0;
    while (i + 2 < pts.size() && s > cum[i + 1]) ++i;
    const V2 d = normalized(pts[i + 1] - pts[i]);
    heading = heading_of(d);
    at = pts[i] + d * (s - cum[i]) + right_of(heading) * offset;
  }
};

// "road" (road 0) and then "roads", checked.
std::vector<Road> read_roads(Description& desc);
// Points `d` metres right of the centre line (left when negative), mitred at the bends.
std::vector<V2> offset_line(const Road& r, double d);
// Each road's lanes, round joints at its bends, kerbs and pavements; each claims its strip.
nlohmann::json road_pieces(Site& site);
// Each road as one street, for what moves along it: its centre line and widths.
nlohmann::json streets(const std::vector<Road>& roads, const std::string& kit_name);
// The ground slab under everything, sized from the roads' extent plus a margin; null for none.
nlohmann::json ground(Description& desc, const Look& look, Site& site);

}  // namespace game::level
