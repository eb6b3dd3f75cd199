// Trigger zones, barriers and the ground's failing edges.
#include "game/level/Zones.h"

#include <string>

#include "game/level/Description.h"
#include "game/level/Pieces.h"
#include "game/level/Site.h"

namespace game::level {

using nlohmann::json;

// Turns three kinds of level entries into scene JSON: trigger zones, solid barriers, and the
// strips that edge the ground. Zones and barriers are set at a Place the caller has already worked
// out, with their boxes resting on its height, and claim their footprint on the Site. The edge
// strips only read the Site, so the ground's extent must be known before they are built. Bad input
// goes to the load context's fail, and the code after each such call relies on it not returning.
json zone(Description& desc, const json& j, const Place& p, Site& site) {
  engine::LoadContext& ctx = desc.ctx;
  if (!j.contains("tag") || !j["tag"].is_string()) ctx.fail("a zone needs a \"tag\"");
  const std::string tag = j["tag"].get<std::string>();
  // Without a "size" the zone spans the whole road it sits on, or 8 where it has no road, so a bus
  // can't pass beside it in its lane.
  const double road_width = p.road ? site.roads[static_cast<std::size_t>(*p.road)].width : 8.0;
  json size = vec3(road_width, 4, 6);
  if (j.contains("size")) {
    auto at = ctx.enter("size");
    const json& s = j["size"];
    if (!s.is_array() || s.size() != 3 || !s[0].is_number() || !s[1].is_number() || !s[2].is_number())
      ctx.fail("expected [width, height, length]");
    size = vec3(desc.metres(s[0]), desc.metres(s[1]), desc.metres(s[2]));
    if (!(size[0].get<double>() > 0 && size[1].get<double>() > 0 && size[2].get<double>() > 0))
      ctx.fail("a zone's sizes must be above 0");
  }
  const double w = size[0].get<double>(), h = size[1].get<double>(), l = size[2].get<double>();
  // The tag only picks the default; an explicit "look" replaces it, so a "Fail" zone stays unseen
  // unless the entry asks for "water" or "pit".
  std::string look = tag == "Pick" || tag == "Drop" || tag == "Complete" ? "marker" : tag == "Mud" ? "mud" : "none";
  look = desc.text_or(j, "look", look);
  json comps = json::array({collider(size, vec3(0, h / 2, 0), true)});
  json out = {{"name", desc.name_or(j, tag)}, {"tag", tag}, {"position", vec3(p.at.x, p.y, p.at.z)},
              {"rotation", euler_y(p.heading)}, {"components", comps}};
  std::string mat;
  if (look == "marker") mat = tag == "Pick" ? "ZonePick" : tag == "Drop" ? "ZoneDrop" : "ZoneComplete";
  else if (look == "mud") mat = "Mud";
  else if (look == "water") mat = "Water";
  else if (look == "pit") mat = "Pit";
  else if (look != "none") {
    auto at = ctx.enter("look");
    ctx.fail("a zone's look is \"marker\", \"mud\", \"water\", \"pit\" or \"none\"");
  }
  if (!mat.empty()) {
    // Markers and mud lie just above the road surface so that it doesn't hide them. The child's
    // position is relative to the zone, hence the subtraction of p.y.
    const double top = look == "marker" || look == "mud" ? kRoadTop + 0.02 : 0.03;
    out["children"] = json::array({{{"name", "Look"}, {"position", vec3(0, top - p.y, 0)},
                                    {"components", json::array({renderer("box", mat, vec3(w, 0.04, l))})}}});
  }
  // A marker, mud or unseen zone on a road takes no ground there; water and pits claim theirs even
  // on a road. The margin is 1 on each side.
  if (!p.road || look == "water" || look == "pit") site.claim(p.at, p.heading, w / 2 + 1, l / 2 + 1);
  return out;
}

// The rail and feet are only drawn; one solid box, 1.1 high from the ground up, does the blocking.
// A length of 6 claims 8 by 3 and puts the feet at 2.8 either side, just inside the rail's ends.
json barrier(Description& desc, const json& j, const Place& p, Site& site) {
  const double len = desc.number_or(j, "length", 6);
  if (len <= 0) desc.ctx.fail("a barrier's length must be above 0");
  site.claim(p.at, p.heading, len / 2 + 1, 1.5);
  json parts = json::array();
  parts.push_back({{"name", "Rail"}, {"position", vec3(0, 0.8, 0)},
                   {"components", json::array({renderer("box", "Barrier", vec3(len, 0.5, 0.25))})}});
  for (int e : {-1, 1})
    parts.push_back({{"name", e < 0 ? "FootLeft" : "FootRight"}, {"position", vec3(e * (len / 2 - 0.2), 0.3, 0)},
                     {"components", json::array({renderer("box", "Kerb", vec3(0.2, 0.6, 0.8))})}});
  return {{"name", desc.name_or(j, "Barrier")}, {"tag", "Fail_Drive"}, {"position", vec3(p.at.x, p.y, p.at.z)},
          {"rotation", euler_y(p.heading)}, {"children", std::move(parts)},
          {"components", json::array({collider(vec3(len, 1.1, 0.6), vec3(0, 0.55, 0), false)})}};
}

// Gives an empty array when "bounds" is absent or false, so the caller can append the result
// either way.
json bounds(Description& desc, const Site& site) {
  json out = json::array();
  const auto b = desc.d.find("bounds");
  if (b == desc.d.end()) return out;
  auto at = desc.ctx.enter("bounds");
  if (!b->is_boolean()) desc.ctx.fail("expected true or false");
  if (!b->get<bool>()) return out;
  if (!site.has_ground) desc.ctx.fail("\"bounds\" needs a ground (roads or \"ground\")");
  const V2 lo = site.ground_lo, hi = site.ground_hi;
  const V2 c = (lo + hi) * 0.5, s = hi - lo;
  const double t = 6;  // a strip just inside each edge
  // Strips run the full side and overlap at the corners, leaving no gap. With the ground's x from
  // -100 to 100, "East" is centred on 97 and covers 94 to 100.
  auto edge = [&](const std::string& name, V2 at, double sx, double sz) {
    out.push_back({{"name", name}, {"tag", "Fail"}, {"position", vec3(at.x, 0, at.z)},
                   {"components", json::array({collider(vec3(sx, 6, sz), vec3(0, 3, 0), true)})}});
  };
  edge("North", {c.x, hi.z - t / 2}, s.x, t);
  edge("South", {c.x, lo.z + t / 2}, s.x, t);
  edge("East", {hi.x - t / 2, c.z}, t, s.z);
  edge("West", {lo.x + t / 2, c.z}, t, s.z);
  return out;
}

}  // namespace game::level
