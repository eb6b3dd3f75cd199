// Houses in rows along the roads and trees beside them, from the description's own random numbers.
#include "game/level/Buildings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/level/Description.h"
#include "game/level/Kits.h"
#include "game/level/Pieces.h"
#include "game/level/Site.h"

namespace game::level {

using nlohmann::json;

namespace {

// Builds the scene objects for a level's houses and trees as JSON. The house pass walks both sides
// of the chosen roads and the tree pass tries random spots beside them; each draws from the
// caller's random numbers and keeps a spot only if the shared site reports its footprint free,
// claiming it at once. The order of the passes and of the draws within them therefore decides the
// layout.
constexpr int kMaxTrees = 2000;

json house(const std::string& name, const Footprint& f, double h, const std::string& mat, int side, const Look& look,
           std::uint64_t seed) {
  // Its looks come from its name and the seed, not from the random numbers, so the footprints
  // after it stay where they were.
  std::uint64_t hash = seed * 0x9E3779B97F4A7C15ull;
  // The cast matters: plain char may be signed, and a name with non-ASCII bytes would then hash
  // differently from platform to platform.
  for (char ch : name) hash = (hash ^ static_cast<unsigned char>(ch)) * 0x100000001B3ull;
  // Brings high bits down, since the choices below read the hash from bits 0, 3 and 5.
  hash ^= hash >> 29;
  // The wall's texture repeats a bay a window and a storey a floor, so windows keep their size.
  const bool tower = h > 12;
  // A height of 12 gives 4 storeys, 24 counts as a tower and gives 7. The floor of 1 keeps the
  // division by storeys below valid for very low houses.
  const int storeys = std::max(1, static_cast<int>(std::lround(h / (tower ? 3.4 : 3.0))));
  // Counted on the longer side: 14 m gives 5 bays in a tower, but a lower house is held to 4.
  const int bays = std::clamp(static_cast<int>(std::lround(std::max(f.hw, f.hl) * 2 / 3.0)), 2, tower ? 6 : 4);
  json body = renderer("box", mat, vec3(f.hw * 2, h, f.hl * 2));
  body["tiling"] = json::array({bays / 2.0, storeys / 2.0});
  json parts = json::array({json{{"name", "Body"}, {"position", vec3(0, h / 2, 0)}, {"components", json::array({body})}}});
  if (look.kit && look.kit->gables) {
    // A box turned 45 degrees about the ridge, squashed so it rises less than the walls stand.
    const double e = f.hw * 2 * 0.74, half = e / std::sqrt(2.0);
    const double rise = std::min({half * 0.75, h * 0.5, 3.5});
    const std::string roof = look.kit->banks ? "RoofSnow" : (hash & 1) ? "RoofSlate" : "RoofTile";
    json tiles = {{"name", "Tiles"}, {"rotation", vec3(0, 0, 45)},
                  {"components", json::array({renderer("box", roof, vec3(e, e, f.hl * 2 + 0.6))})}};
    // The squash sits on the parent so that it acts upright after the child's turn; on the tilted
    // box itself it would shorten a sloping side. The lower half of the box hides inside the
    // walls.
    parts.push_back({{"name", "Roof"}, {"position", vec3(0, h, 0)}, {"scale", vec3(1, rise / half, 1)},
                     {"children", json::array({tiles})}});
  } else {
    // The slab is 0.3 thick, so lifting its centre by 0.15 rests it on the wall tops.
    parts.push_back({{"name", "Roof"}, {"position", vec3(0, h + 0.15, 0)},
                     {"components", json::array({renderer("box", "Roof", vec3(f.hw * 2 + 0.4, 0.3, f.hl * 2 + 0.4))})}});
  }
  const double storey = h / storeys;
  // A single-storey house gets a door instead, as does one whose hash gives remainder 0 here.
  if (look.kit && look.kit->shops && storeys >= 2 && (hash >> 3) % 3 != 0) {
    // Shops round the ground storey, one a bay.
    json front = renderer("box", "Shopfront", vec3(f.hw * 2 + 0.08, storey, f.hl * 2 + 0.08));
    front["tiling"] = json::array({bays / 3.0, 1});
    parts.push_back({{"name", "Shops"}, {"position", vec3(0, storey / 2, 0)}, {"components", json::array({front})}});
  } else {
    // The front door in the middle bay of the side facing the road.
    const double bay = f.hl * 2 / bays, z = -f.hl + (bays / 2 + 0.5) * bay;
    const std::string door = "Door" + std::to_string((hash >> 5) % 3);
    // The house is offset from the road by side, so the road lies towards the opposite sign of its
    // local x.
    parts.push_back({{"name", "Door"}, {"position", vec3(-side * (f.hw + 0.05), 1.15, z)},
                     {"components", json::array({renderer("box", door, vec3(0.12, 2.3, std::min(1.25, bay * 0.45)))})}});
  }
  return {{"name", name}, {"position", vec3(f.c.x, 0, f.c.z)}, {"rotation", euler_y(f.heading)},
          {"children", std::move(parts)},
          {"components", json::array({collider(vec3(f.hw * 2, h, f.hl * 2), vec3(0, h / 2, 0), false)})}};
}

}  // namespace

json buildings(Description& desc, const Look& look, Site& site, Rng& rng, std::uint64_t seed) {
  engine::LoadContext& ctx = desc.ctx;
  json out = json::array();
  auto at = ctx.enter("buildings");
  const json& b = look.buildings;
  if (!b.is_object()) ctx.fail("\"buildings\" is an object");
  const double spacing = desc.positive_or(b, "spacing", 16, "the spacing");
  const double setback = desc.number_or(b, "setback", 3);
  const auto height = desc.range_or(b, "height", {6, 24});
  const auto depth = desc.range_or(b, "depth", {8, 14});
  const auto width = desc.range_or(b, "width", {8, 14});
  const std::string sides = desc.text_or(b, "sides", "both");
  std::vector<std::string> mats;
  if (b.contains("materials")) {
    auto at_m = ctx.enter("materials");
    if (!b["materials"].is_array() || b["materials"].empty()) ctx.fail("expected a list of material names");
    for (std::size_t i = 0; i < b["materials"].size(); ++i) {
      auto at_i = ctx.enter(i);
      if (!b["materials"][i].is_string()) ctx.fail("expected a material name");
      mats.push_back(b["materials"][i].get<std::string>());
    }
  } else {
    for (int i = 0; i < 6; ++i) mats.push_back("Building" + std::to_string(i));
  }
  const std::vector<Road>& roads = site.roads;
  std::vector<int> which;
  // Without this key every road is built along; an empty list gives no houses. The numbers are
  // checked against the level's roads further down.
  if (b.contains("roads")) {
    auto at_r = ctx.enter("roads");
    if (!b["roads"].is_array()) ctx.fail("expected a list of road numbers");
    for (std::size_t i = 0; i < b["roads"].size(); ++i) {
      auto at_i = ctx.enter(i);
      if (!b["roads"][i].is_number_integer()) ctx.fail("expected a road number");
      which.push_back(ctx.number<int>(b["roads"][i]));
    }
  } else {
    for (int i = 0; i < static_cast<int>(roads.size()); ++i) which.push_back(i);
  }
  int n = 0;
  for (int k : which) {
    if (k < 0 || k >= static_cast<int>(roads.size())) ctx.fail("no road " + std::to_string(k) + " in this level");
    const Road& r = roads[static_cast<std::size_t>(k)];
    for (int side : {1, -1}) {
      if ((sides == "right" && side < 0) || (sides == "left" && side > 0)) continue;
      // Each side starts at its own random distance, so facing rows do not line up.
      double s = rng.uniform(0, spacing / 2);
      while (s < r.total()) {
        // All the draws come before the free test, so a blocked plot uses as many as a built one.
        const double w = rng.uniform(width.first, width.second);
        const double dp = rng.uniform(depth.first, depth.second);
        const double h = rng.uniform(height.first, height.second);
        const int mat = rng.index(static_cast<int>(mats.size()));
        V2 c;
        double heading;
        // With setback 3 and depth 10 the centre lies 8 m beyond the road's outer edge, leaving
        // the near wall 3 m from it.
        r.pose(s + w / 2, side * (r.outer() + setback + dp / 2), c, heading);
        // Depth runs across the road and width along it, both as halves.
        Footprint f{c, heading, dp / 2, w / 2};
        if (site.free(f)) {
          site.claim(f);
          // The number rises only for built houses and runs on across roads. As the name feeds the
          // hash, a lost house changes the looks of those after it.
          out.push_back(house("House" + std::to_string(n++), f, h, mats[static_cast<std::size_t>(mat)], side, look, seed));
        }
        // With width 10 and spacing 16 the gap is 1.5 to 6 m. The lower limit of 2.0 keeps the
        // range in order when a house nearly fills the spacing.
        s += w + rng.uniform(1.5, std::max(2.0, spacing - w));
      }
    }
  }
  return out;
}

json trees(Description& desc, const Look& look, Site& site, Rng& rng) {
  engine::LoadContext& ctx = desc.ctx;
  json out = json::array();
  auto at = ctx.enter("trees");
  const json& t = look.trees;
  if (!t.is_object()) ctx.fail("\"trees\" is an object");
  int count = 20;
  if (t.contains("count")) {
    auto at_c = ctx.enter("count");
    count = ctx.number<int>(t["count"]);
    if (count < 0 || count > kMaxTrees) ctx.fail("a level has 0 to " + std::to_string(kMaxTrees) + " trees");
  }
  const double spread = desc.number_or(t, "spread", 30);
  const std::vector<Road>& roads = site.roads;
  if (roads.empty()) ctx.fail("trees grow beside roads: the level has none");
  int planted = 0;
  // Twelve tries a tree bound the loop, so a crowded level ends with fewer trees than asked for.
  for (int attempt = 0; attempt < count * 12 && planted < count; ++attempt) {
    // Roads are picked evenly whatever their length, so a short road is planted more densely.
    const Road& r = roads[static_cast<std::size_t>(rng.index(static_cast<int>(roads.size())))];
    const double s = rng.uniform(0, r.total());
    const double side = rng.index(2) ? 1 : -1;
    // A spread below 2.5 is raised to it, so the range never turns round.
    const double lateral = r.outer() + rng.uniform(2, std::max(2.5, spread));
    const double h = rng.uniform(4, 8);
    V2 c;
    double heading;
    r.pose(s, side * lateral, c, heading);
    Footprint f{c, 0, 1.2, 1.2};
    if (!site.free(f)) continue;
    site.claim(f);
    // Shapes are centred on their object, so the trunk and crown sit in children lifted off the ground.
    json trunk = {{"name", "Trunk"}, {"position", vec3(0, h * 0.25, 0)},
                  {"components", json::array({renderer("cylinder", "Trunk", vec3(0.5, h * 0.5, 0.5))})}};
    const bool pine = look.kit && look.kit->pines;
    // At height 6 a pine's crown spans about 1.3 to 6.1 m and a round one 2.9 to 5.6 m; both
    // overlap the trunk, which ends at 3 m.
    json crown = pine ? json{{"name", "Crown"}, {"position", vec3(0, h * 0.62, 0)},
                             {"components", json::array({renderer("sphere", look.kit->crown, vec3(h * 0.34, h * 0.8, h * 0.34))})}}
                      : json{{"name", "Crown"}, {"position", vec3(0, h * 0.7, 0)},
                             {"components", json::array({renderer("sphere", look.kit ? look.kit->crown : "Leaves", vec3(h * 0.5, h * 0.45, h * 0.5))})}};
    // Only the trunk gets a collider, so the crown blocks nothing. The number rises here alone,
    // keeping names consecutive despite rejected spots.
    out.push_back({{"name", "Tree" + std::to_string(planted++)}, {"position", vec3(c.x, 0, c.z)},
                   {"components", json::array({collider(vec3(0.6, h * 0.5, 0.6), vec3(0, h * 0.25, 0), false)})},
                   {"children", json::array({trunk, crown})}});
  }
  return out;
}

}  // namespace game::level
