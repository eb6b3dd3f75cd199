// The roadside of a kit, kept off the lanes and off everything claimed but the roads' own strips.
#include "game/level/Roadside.h"

#include <algorithm>
#include <string>

#include "game/level/Kits.h"
#include "game/level/Pieces.h"
#include "game/level/Site.h"

namespace game::level {

using nlohmann::json;

namespace {

// A street lamp, its arm reaching over the road on its left; the head glows at dusk and night.
json lamp(const std::string& name, V2 at, double heading, bool night) {
  json parts = json::array({
      json{{"name", "Pole"}, {"position", vec3(0, 3, 0)}, {"components", json::array({renderer("cylinder", "LampPole", vec3(0.16, 6, 0.16))})}},
      json{{"name", "Arm"}, {"position", vec3(-0.7, 5.95, 0)}, {"components", json::array({renderer("box", "LampPole", vec3(1.5, 0.1, 0.1))})}},
      json{{"name", "Head"}, {"position", vec3(-1.35, 5.85, 0)},
           {"components", json::array({renderer("box", night ? "LampLit" : "LampOff", vec3(0.7, 0.16, 0.34))})}}});
  return {{"name", name}, {"position", vec3(at.x, kPavementTop, at.z)}, {"rotation", euler_y(heading)}, {"children", std::move(parts)}};
}

}  // namespace

json roadside(const Look& look, Site& site, Rng& rng, json& pools) {
  json out = json::array();
  int lamps = 0, rails = 0, rocks = 0, banks = 0;
  const Kit& k = *look.kit;
  const std::vector<Road>& roads = site.roads;
  for (const Road& r : roads) {
    // Lamps on the pavement's outer edge, on alternate sides, their heads over the kerb.
    const double edge = r.pavement > 0 ? r.width / 2 + (r.kerb ? kKerbWidth : 0) + r.pavement - 0.35 : r.outer() + 0.8;
    if (k.lamps > 0)
      for (double s = k.lamps / 2; s < r.total(); s += k.lamps) {
        const int side = (lamps % 2) ? -1 : 1;
        V2 c;
        double heading;
        r.pose(s, side * edge, c, heading);
        Footprint f{c, heading, 0.25, 0.25};
        if (!site.roadside_free(f)) continue;
        site.claim(f);
        const double facing = heading + (side > 0 ? 0 : 180);
        // After dark the lamp lights a pool of pavement and lane under its head: a decal just over
        // the kerb's top, so the pavement does not hide it.
        if (look.night) {
          const V2 under = c + right_of(facing) * -3.2;
          pools.push_back(piece("Pool" + std::to_string(lamps), under, kPavementTop + 0.012, facing,
                                json::array({renderer("plane", "LampPool", vec3(11, 1, 11))})));
        }
        out.push_back(lamp("Lamp" + std::to_string(lamps++), c, facing, look.night));
      }
    // Rails along the road outside the pavement, broken where a stop, a zone or another road is.
    for (int side : {1, -1}) {
      if (k.rails == 0 || (k.rails == 1 && side < 0)) continue;
      auto line = offset_line(r, side * (r.outer() + 0.5));
      for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const double len = length(line[i + 1] - line[i]);
        const int n = std::max(1, static_cast<int>(len / 4));
        int from = -1;
        for (int j = 0; j <= n; ++j) {
          const V2 p = line[i] + (line[i + 1] - line[i]) * (static_cast<double>(j) / n);
          const bool ok = j < n && site.roadside_free({p, 0, 0.3, 0.3});
          if (ok && from < 0) from = j;
          if (!ok && from >= 0) {
            const V2 a = line[i] + (line[i + 1] - line[i]) * (static_cast<double>(from) / n);
            if (length(p - a) > 3)
              out.push_back(strip("Rail" + std::to_string(rails++), a, p, 0.7, 0.15, 0.35, "GuardRail", false));
            from = -1;
          }
        }
      }
    }
    // Rock walls on the left of a mountain road: the hill it is cut into.
    if (k.cliff)
      for (double s = 6; s < r.total(); s += 11) {
        const double h = rng.uniform(8, 20), dp = rng.uniform(5, 9);
        V2 c;
        double heading;
        r.pose(s, -(r.outer() + 2.5 + dp / 2), c, heading);
        Footprint f{c, heading, dp / 2, 6};
        if (!site.free(f)) continue;
        site.claim(f);
        out.push_back(piece("Cliff" + std::to_string(rocks++), c, h / 2, heading + rng.uniform(-8, 8),
                            json::array({renderer("box", "Cliff", vec3(dp, h, 12))})));
      }
    // Snow ploughed onto the pavement's edge.
    if (k.banks)
      for (double s = 4; s < r.total(); s += 9) {
        const int side = (banks % 2) ? -1 : 1;
        V2 c;
        double heading;
        r.pose(s, side * (r.outer() + 0.6), c, heading);
        Footprint f{c, heading, 0.9, 1.6};
        if (!site.roadside_free(f)) {
          ++banks;
          continue;
        }
        site.claim(f);
        out.push_back(piece("Bank" + std::to_string(banks++), c, 0.1, heading,
                            json::array({renderer("sphere", "SnowBank", vec3(2.2, 1.1, 3.6))})));
      }
  }
  // Cacti and rocks scattered in the sand, kept off everything like the trees.
  if (k.cacti && !roads.empty())
    for (int attempt = 0, planted = 0; attempt < 400 && planted < 36; ++attempt) {
      const Road& r = roads[static_cast<std::size_t>(rng.index(static_cast<int>(roads.size())))];
      V2 c;
      double heading;
      r.pose(rng.uniform(0, r.total()), (rng.index(2) ? 1 : -1) * (r.outer() + rng.uniform(2, 30)), c, heading);
      const bool rock = rng.index(3) == 0;
      const double h = rock ? rng.uniform(0.8, 2.4) : rng.uniform(2, 4.5);
      Footprint f{c, 0, 1, 1};
      if (!site.free(f)) continue;
      site.claim(f);
      ++planted;
      if (rock) {
        out.push_back(piece("Rock" + std::to_string(rocks++), c, h * 0.35, rng.uniform(0, 180),
                            json::array({renderer("sphere", "Rock", vec3(h * 1.5, h, h * 1.2))})));
        continue;
      }
      json arms = json::array({json{{"name", "Stem"}, {"position", vec3(0, h / 2, 0)},
                                    {"components", json::array({renderer("capsule", "Cactus", vec3(0.55, h, 0.55))})}},
                               json{{"name", "Arm"}, {"position", vec3(0.45, h * 0.55, 0)},
                                    {"components", json::array({renderer("capsule", "Cactus", vec3(0.35, h * 0.4, 0.35))})}}});
      out.push_back({{"name", "Cactus" + std::to_string(rocks++)}, {"position", vec3(c.x, 0, c.z)},
                     {"rotation", euler_y(rng.uniform(0, 360))}, {"children", std::move(arms)}});
    }
  return out;
}

}  // namespace game::level
