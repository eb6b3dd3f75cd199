// A level's roads read and laid, its streets for the traffic, and the ground slab under them.
#include "game/level/Roads.h"

#include <cmath>

#include "game/level/Description.h"
#include "game/level/Kits.h"
#include "game/level/Pieces.h"
#include "game/level/Site.h"

namespace game::level {

using nlohmann::json;

namespace {

// Bounds that keep a hostile or mistyped description from planting millions of objects.
constexpr double kMaxRoadLength = 10000;  // all of a level's roads together
// Checked before a road is added, so 64 roads load and the 65th fails.
constexpr std::size_t kMaxRoads = 64;
constexpr std::size_t kMaxRoadPoints = 1000;

}  // namespace

// "road" is read before "roads", so when both are given it takes index 0 and the list follows from
// 1. The checks rely on ctx.fail not returning: the lines after each one use the value as already
// checked.
std::vector<Road> read_roads(Description& desc) {
  const json& d = desc.d;
  engine::LoadContext& ctx = desc.ctx;
  std::vector<Road> roads;
  double road_length = 0;
  // Called for each road; road_length lives outside it, so the length limit counts the roads
  // together and not one by one.
  auto read_one = [&](const json& r) {
    if (!r.is_object()) ctx.fail("a road is an object with \"points\"");
    Road road;
    {
      auto at = ctx.enter("points");
      if (!r.contains("points") || !r["points"].is_array() || r["points"].size() < 2)
        ctx.fail("a road needs \"points\": two or more [x, z]");
      // Tested before the loop, so an oversized list fails before its points are read.
      if (r["points"].size() > kMaxRoadPoints)
        ctx.fail("a road has at most " + std::to_string(kMaxRoadPoints) + " points");
      for (std::size_t i = 0; i < r["points"].size(); ++i) {
        auto at_i = ctx.enter(i);
        road.pts.push_back(desc.point(r["points"][i]));
        // Only neighbours are compared, so a road may still close on its own start. A segment of
        // no length would have no heading here and would make Site::roadside_free divide by zero.
        if (i > 0 && length(road.pts[i] - road.pts[i - 1]) < 0.01) ctx.fail("two road points in the same place");
      }
    }
    road.width = desc.number_or(r, "width", 9);
    road.pavement = desc.number_or(r, "pavement", 3);
    // 0 is allowed and means no pavement: road_pieces then lays none and outer() adds nothing for
    // it.
    if (road.pavement < 0) {
      auto at = ctx.enter("pavement");
      ctx.fail("a pavement's width must be 0 or more");
    }
    road.material = desc.text_or(r, "material", "Road");
    if (r.contains("kerb")) {
      auto at = ctx.enter("kerb");
      if (!r["kerb"].is_boolean()) ctx.fail("expected true or false");
      road.kerb = r["kerb"].get<bool>();
    }
    // An unknown key is an error, so a misspelt "pavment" is reported instead of quietly leaving
    // the default of 3. "comment" is accepted and ignored.
    for (auto it = r.begin(); it != r.end(); ++it)
      if (it.key() != "points" && it.key() != "width" && it.key() != "pavement" && it.key() != "material" &&
          it.key() != "kerb" && it.key() != "comment") {
        auto at = ctx.enter(it.key());
        ctx.fail("unknown road key \"" + it.key() + "\"");
      }
    if (road.width <= 0) ctx.fail("a road's width must be above 0");
    // One entry per point, as pose() needs to find the segment for an arc length. Points (0,0),
    // (0,30), (40,30) give 0, 30, 70, and total() is 70.
    road.cum.push_back(0);
    for (std::size_t i = 1; i < road.pts.size(); ++i)
      road.cum.push_back(road.cum.back() + length(road.pts[i] - road.pts[i - 1]));
    road_length += road.total();
    if (road_length > kMaxRoadLength)
      ctx.fail("the level's roads are longer than " + std::to_string(int(kMaxRoadLength)) + " m together");
    if (roads.size() >= kMaxRoads) ctx.fail("a level has at most " + std::to_string(kMaxRoads) + " roads");
    roads.push_back(std::move(road));
  };
  if (d.contains("road")) {
    auto at = ctx.enter("road");
    read_one(d["road"]);
  }
  if (d.contains("roads")) {
    auto at = ctx.enter("roads");
    if (!d["roads"].is_array()) ctx.fail("\"roads\" must be an array");
    for (std::size_t i = 0; i < d["roads"].size(); ++i) {
      auto at_i = ctx.enter(i);
      read_one(d["roads"][i]);
    }
  }
  return roads;
}

// Returns one point for each road point, so out[i] to out[i + 1] runs beside segment i. At a bend
// the point moves along the mean of the two right-hand directions, farther than d, to keep both
// sides d away from the centre line. For a right-angle bend the cosine is 0.707, so d = 4.5 moves
// it about 6.36 m.
std::vector<V2> offset_line(const Road& r, double d) {
  std::vector<V2> out;
  const std::size_t n = r.pts.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The end points have one segment only, so `in` and `outv` are equal there, the cosine is 1
    // and the shift is exactly d.
    const V2 in = i > 0 ? right_of(heading_of(r.pts[i] - r.pts[i - 1])) : right_of(heading_of(r.pts[1] - r.pts[0]));
    const V2 outv = i + 1 < n ? right_of(heading_of(r.pts[i + 1] - r.pts[i])) : in;
    const V2 m = normalized(in + outv);
    // The floor limits the shift to about 2.86 times d, which takes effect once the road turns by
    // more than about 139 degrees.
    const double cosine = std::max(dot(m, in), 0.35);  // very sharp bends get a shorter mitre
    out.push_back(r.pts[i] + m * (d / cosine));
  }
  return out;
}

json road_pieces(Site& site) {
  json out = json::array();
  for (std::size_t k = 0; k < site.roads.size(); ++k) {
    const Road& r = site.roads[k];
    json parts = json::array();
    for (std::size_t i = 0; i + 1 < r.pts.size(); ++i) {
      // The box is 0.1 high, so a centre 0.05 below kRoadTop puts its upper face at kRoadTop.
      parts.push_back(strip("Lane" + std::to_string(i), r.pts[i], r.pts[i + 1], kRoadTop - 0.05, r.width, 0.1,
                            r.material, false));
      // The claim is longer than the segment by outer() at both ends, so it also covers the joints
      // and the outside of bends. With no kerb, width 9 and pavement 3, outer() is 7.5, and a 40 m
      // segment claims a half length of 27.5. The final true marks it as a road strip, which
      // roadside_free skips and free does not.
      site.claim((r.pts[i] + r.pts[i + 1]) * 0.5, heading_of(r.pts[i + 1] - r.pts[i]), r.outer(),
                 length(r.pts[i + 1] - r.pts[i]) / 2 + r.outer(), true);
    }
    // Round joints fill the wedge that two straight pieces leave at a bend.
    for (std::size_t i = 1; i + 1 < r.pts.size(); ++i)
      parts.push_back(piece("Bend" + std::to_string(i), r.pts[i], kRoadTop - 0.05, 0,
                            json::array({renderer("cylinder", r.material, vec3(r.width, 0.1, r.width))})));
    for (int side : {1, -1}) {
      const std::string sname = side > 0 ? "Right" : "Left";
      if (r.kerb) {
        auto line = offset_line(r, side * (r.width / 2 + kKerbWidth / 2));
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
          parts.push_back(strip("Kerb" + sname + std::to_string(i), line[i], line[i + 1], kKerbHeight / 2,
                                kKerbWidth, kKerbHeight, "Kerb", true));
      }
      if (r.pavement > 0) {
        // The line is the middle of the pavement: with width 9, no kerb and pavement 3 it runs 6 m
        // from the centre line.
        auto line = offset_line(r, side * (r.width / 2 + (r.kerb ? kKerbWidth : 0) + r.pavement / 2));
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
          parts.push_back(strip("Pavement" + sname + std::to_string(i), line[i], line[i + 1], kPavementTop / 2,
                                r.pavement, kPavementTop, "Pavement", true));
      }
    }
    out.push_back(group("Road" + std::to_string(k), std::move(parts)));
  }
  return out;
}

json streets(const std::vector<Road>& roads, const std::string& kit_name) {
  json out = json::array();
  // A place's traffic speed: slow in town, quicker out of it, quickest on the highway.
  const double speed = kit_name == "highway" ? 16 : (kit_name == "desert" || kit_name == "mountain" || kit_name == "snow") ? 13 : 10;
  // Street k is built from the same road as the group Road k, and the lane, kerb and pavement
  // sizes go along with its centre line.
  for (std::size_t k = 0; k < roads.size(); ++k) {
    const Road& r = roads[k];
    json pts = json::array();
    for (const V2& p : r.pts) pts.push_back(vec3(p.x, 0, p.z));
    out.push_back({{"name", "Street" + std::to_string(k)},
                   {"components", json::array({{{"type", "Street"}, {"points", pts}, {"width", r.width},
                                                {"pavement", r.pavement}, {"kerb", r.kerb}, {"speed", speed}}})}});
  }
  return out;
}

json ground(Description& desc, const Look& look, Site& site) {
  const json& d = desc.d;
  engine::LoadContext& ctx = desc.ctx;
  // Returning null here or below leaves the site without ground, so its edge tests are skipped.
  if (site.roads.empty() && !d.contains("ground")) return nullptr;
  json g = look.kit ? look.ground : d.value("ground", json::object());
  // Only false means no slab; true goes on to fail the object check.
  if (g.is_boolean() && !g.get<bool>()) return nullptr;
  auto at = ctx.enter("ground");
  if (!g.is_object()) ctx.fail("\"ground\" is an object or false");
  const double margin = desc.number_or(g, "margin", 60);
  if (margin < 0) {
    auto at_m = ctx.enter("margin");
    ctx.fail("a ground's margin must be 0 or more");
  }
  // Used when there are no road points: with the default margin of 60 the slab then runs from -70
  // to 70 both ways.
  V2 lo{-10, -10}, hi{10, 10};
  bool first = true;
  for (auto& r : site.roads)
    for (auto& p : r.pts) {
      // The first point replaces the default box, so roads far from the origin do not stretch the
      // slab back to it.
      lo = first ? p : V2{std::min(lo.x, p.x), std::min(lo.z, p.z)};
      hi = first ? p : V2{std::max(hi.x, p.x), std::max(hi.z, p.z)};
      first = false;
    }
  // Sets the extent that the next lines read back, and turns on the edge tests in Site for
  // whatever is placed afterwards.
  site.set_ground(lo - V2{margin, margin}, hi + V2{margin, margin});
  const V2 c = (site.ground_lo + site.ground_hi) * 0.5;
  const V2 size = site.ground_hi - site.ground_lo;
  const std::string mat = desc.text_or(g, "material", "Grass");
  // The slab is 1 m thick with its centre at -0.5, so its top lies at y 0, where kerbs and
  // pavements rest.
  return piece("Ground", c, -0.5, 0,
               json::array({renderer("box", mat, vec3(size.x, 1, size.z)), collider(vec3(size.x, 1, size.z), vec3(0, 0, 0), false)}));
}

}  // namespace game::level
