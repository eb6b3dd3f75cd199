// Bus stops and the landmarks that tell one stop from another.
#include "game/level/Stops.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/level/Description.h"
#include "game/level/Kits.h"
#include "game/level/Pieces.h"
#include "game/level/Site.h"

namespace game::level {

using nlohmann::json;

namespace {

// One of five landmarks, in the stop's frame (+x away from the road): its parts stand on its foot,
// each a shape with its height above it and its size.
json landmark(int kind) {
  struct Shape {
    const char* name;
    const char* shape;
    const char* material;
    double y, sx, sy, sz;
  };
  struct Landmark {
    const char* name;
    std::vector<Shape> parts;
  };
  static const Landmark kinds[] = {
      {"ClockTower", {{"Column", "box", "Stone", 4.5, 1.6, 9, 1.6}, {"Clock", "box", "ClockFace", 7.4, 1.7, 1.3, 1.7},
                      {"Cap", "box", "RoofTile", 9.3, 2.1, 0.7, 2.1}}},
      {"Fountain", {{"Basin", "cylinder", "Stone", 0.3, 4.2, 0.6, 4.2}, {"Pool", "cylinder", "Water", 0.62, 3.7, 0.06, 3.7},
                    {"Spout", "cylinder", "Stone", 1.2, 0.5, 2.2, 0.5}, {"Spray", "sphere", "Water", 2.4, 1.6, 0.9, 1.6}}},
      {"Statue", {{"Plinth", "box", "Stone", 0.8, 2, 1.6, 2}, {"Figure", "capsule", "Gold", 2.9, 0.9, 2.6, 0.9}}},
      {"Kiosk", {{"Booth", "box", "Building3", 1.1, 2.4, 2.2, 2.4}, {"Awning", "box", "Barrier", 2.35, 3.0, 0.16, 3.0},
                 {"Flag", "box", "StopSign", 3.6, 0.08, 1.2, 1.0}}},
      {"Column", {{"Pillar", "cylinder", "Poster", 2.0, 1.5, 4, 1.5}, {"Top", "cylinder", "ShelterFrame", 4.15, 1.8, 0.3, 1.8}}},
  };
  const Landmark& l = kinds[kind >= 0 && kind < 4 ? kind : 4];
  json parts = json::array();
  for (const Shape& p : l.parts) parts.push_back(part(p.name, vec3(0, p.y, 0), p.shape, p.material, vec3(p.sx, p.sy, p.sz)));
  return {{"name", l.name}, {"position", vec3(4.8, 0, 0)}, {"children", std::move(parts)}};
}

}  // namespace

json stop(Description& desc, const json& j, const Place& p, Site& site, const Look& look, std::uint64_t seed) {
  engine::LoadContext& ctx = desc.ctx;
  const std::string side = desc.text_or(j, "side", "right");
  if (side != "right" && side != "left") {
    auto at = ctx.enter("side");
    ctx.fail("a stop's side is \"right\" or \"left\"");
  }
  double heading = p.heading;
  V2 at = p.at;
  if (p.road) {
    // On a road place the stop stands on the pavement, its open side to the road.
    const Road& r = site.roads[static_cast<std::size_t>(*p.road)];
    const double lateral = r.width / 2 + (r.kerb ? kKerbWidth : 0) + std::max(r.pavement, 2.0) * 0.55;
    const double sgn = side == "right" ? 1 : -1;
    at = p.at + right_of(p.heading) * (sgn * lateral);
    if (side == "left") heading += 180;
  }
  site.claim(at, heading, 2.5, 4.5);
  // In the stop's frame +x points away from the road and +z along it.
  const double y0 = p.road ? kPavementTop : 0.0;
  json parts = json::array();
  auto box = [&](const std::string& name, double x, double y, double z, double sx, double sy, double sz,
                 const std::string& mat) { parts.push_back(part(name, vec3(x, y, z), "box", mat, vec3(sx, sy, sz))); };
  box("Roof", 0.1, 2.7, 0, 2.4, 0.12, 4.4, "ShelterFrame");
  // The panes stop short of the roof's underside (2.64 m), held in the frame, not through it.
  box("Back", 1.15, 1.3, 0, 0.08, 2.4, 4.2, "ShelterGlass");
  box("SideFront", 0.3, 1.3, 2.1, 1.6, 2.4, 0.08, "ShelterGlass");
  box("SideBack", 0.3, 1.3, -2.1, 1.6, 2.4, 0.08, "ShelterGlass");
  box("Rail", 1.15, 2.57, 0, 0.1, 0.14, 4.3, "ShelterFrame");
  box("PostFront", -0.95, 1.35, 2.1, 0.12, 2.7, 0.12, "ShelterFrame");
  box("PostBack", -0.95, 1.35, -2.1, 0.12, 2.7, 0.12, "ShelterFrame");
  // A slatted bench on two metal frames, its back against the rear pane.
  box("Bench", 0.62, 0.45, 0, 0.2, 0.05, 2.8, "Bench");
  box("BenchSlat", 0.86, 0.45, 0, 0.2, 0.05, 2.8, "Bench");
  box("BenchBack", 1.04, 0.74, 0, 0.05, 0.26, 2.8, "Bench");
  box("BenchLegFront", 0.78, 0.21, 1.2, 0.5, 0.42, 0.05, "ShelterFrame");
  box("BenchLegBack", 0.78, 0.21, -1.2, 0.5, 0.42, 0.05, "ShelterFrame");
  box("SignPole", -0.9, 1.4, 3.2, 0.1, 2.8, 0.1, "ShelterFrame");
  box("SignPlate", -0.9, 2.7, 3.2, 0.06, 0.7, 0.7, "StopSign");
  json shelter = {{"name", "Shelter"}, {"position", vec3(0, y0, 0)}, {"children", std::move(parts)},
                  {"components", json::array({collider(vec3(0.3, 2.6, 4.2), vec3(1.15, 1.3, 0), false)})}};
  json kids = json::array({shelter});
  if (look.kit) {
    // Behind the shelter, away from the road: something to tell this stop from the others.
    site.claim(at + right_of(heading) * 4.8, heading, 2.6, 2.6);
    kids.push_back(landmark(static_cast<int>((seed + static_cast<std::uint64_t>(desc.index)) % 5)));
  }
  return {{"name", desc.name_or(j, "Stop")}, {"position", vec3(at.x, 0, at.z)}, {"rotation", euler_y(heading)},
          {"children", std::move(kids)}};
}

}  // namespace game::level
