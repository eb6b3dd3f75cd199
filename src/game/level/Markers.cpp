// Markers, the bends' points, placed copies and clearings.
#include "game/level/Markers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/level/Description.h"
#include "game/level/Site.h"

namespace game::level {

using nlohmann::json;

namespace {
constexpr double kLaneChange = 12.0;  // m a bus takes to move across into the other lane or back
}  // namespace

json marker(Description& desc, const json& j, const Place& p, Site& site, const std::string& kind) {
  site.claim(p.at, p.heading, 1.8, 7);
  return {{"name", desc.name_or(j, kind)}, {"position", vec3(p.at.x, p.y, p.at.z)}, {"rotation", euler_y(p.heading)}};
}

json waypoint(Description& desc, const json& j, const Place& p) {
  return {{"name", desc.name_or(j, "Waypoint")}, {"position", vec3(p.at.x, p.y, p.at.z)}, {"rotation", euler_y(p.heading)}};
}

// Where a bus goes into the turn, its apex and where it comes out: an arc a bus can steer, swung
// wide enough that its far side stays on the road.
json bends(Description& desc, const Site& site) {
  const json& d = desc.d;
  engine::LoadContext& ctx = desc.ctx;
  json out = json::array();
  if (!d.contains("bends")) return out;
  auto at = ctx.enter("bends");
  const json& b = d["bends"];
  if (b.is_boolean() && !b.get<bool>()) return out;
  if (!b.is_boolean() && !b.is_object()) ctx.fail("\"bends\" is true, false or {\"lane\": m, \"radius\": m}");
  const json opts = b.is_object() ? b : json::object();
  for (auto it = opts.begin(); it != opts.end(); ++it)
    if (it.key() != "lane" && it.key() != "radius" && it.key() != "comment") {
      auto at_k = ctx.enter(it.key());
      ctx.fail("unknown key \"" + it.key() + "\" in bends");
    }
  const double radius = desc.number_or(opts, "radius", 12);
  if (radius <= 0) ctx.fail("a bend's radius must be above 0");
  for (std::size_t k = 0; k < site.roads.size(); ++k) {
    const Road& r = site.roads[k];
    const double lane = desc.number_or(opts, "lane", r.width / 4);
    const double room = std::max(r.width / 2 - 1.5, 0.0);  // the bus's centre this far from the middle at most
    const std::string prefix = k == 0 ? "Bend" : "Road" + std::to_string(k) + "Bend";
    for (std::size_t i = 1; i + 1 < r.pts.size(); ++i) {
      const V2 d1 = normalized(r.pts[i] - r.pts[i - 1]), d2 = normalized(r.pts[i + 1] - r.pts[i]);
      const double h1 = heading_of(d1), h2 = heading_of(d2);
      double turn = std::fmod(h2 - h1 + 540.0, 360.0) - 180.0;  // right positive
      const std::string name = prefix + std::to_string(i);
      if (std::fabs(turn) < 1) {
        const V2 p = r.pts[i] + right_of(h1) * lane;
        out.push_back({{"name", name}, {"position", vec3(p.x, 0, p.z)}, {"rotation", euler_y(h1)}});
        continue;
      }
      const double half = std::fabs(turn) * kPi / 360, c = std::cos(half);
      const double side = turn > 0 ? 1 : -1;  // the inside of the turn: right (1) or left (-1)
      // A shorter arc where the straights are short, so the next bend's points come after these.
      const double fit = 0.45 * std::min(r.cum[i] - r.cum[i - 1], r.cum[i + 1] - r.cum[i]) / std::tan(half);
      const double rad = std::min(radius, fit);
      const double bulge = rad * (1 - c);  // how far the apex lies inside the arc's lines
      double o = side > 0 ? std::min(lane, room - bulge) : std::max(lane, bulge - room);
      o = std::clamp(o, -room, room);
      const V2 m = normalized(right_of(h1) + right_of(h2));
      const V2 corner = r.pts[i] + m * (o / c);
      const V2 apex = corner + m * (side * rad * (1 / c - 1));
      const double t = rad * std::tan(half);
      const V2 in = corner - d1 * t, outp = corner + d2 * t;
      // A turn swung wide crosses into the other lane: the bus keeps to its own lane until just
      // before it and is back in it just after, not drifting across the road for the whole straight.
      const bool wide = std::fabs(o - lane) > 0.5;
      const double before = r.cum[i] - r.cum[i - 1], after = r.cum[i + 1] - r.cum[i];
      if (wide && t + kLaneChange <= 0.5 * before) {
        const V2 from = in - d1 * kLaneChange + right_of(h1) * (lane - o);
        out.push_back({{"name", name + "From"}, {"position", vec3(from.x, 0, from.z)}, {"rotation", euler_y(h1)}});
      }
      out.push_back({{"name", name + "In"}, {"position", vec3(in.x, 0, in.z)}, {"rotation", euler_y(h1)}});
      out.push_back({{"name", name}, {"position", vec3(apex.x, 0, apex.z)}, {"rotation", euler_y(h1 + turn / 2)}});
      out.push_back({{"name", name + "Out"}, {"position", vec3(outp.x, 0, outp.z)}, {"rotation", euler_y(h2)}});
      if (wide && t + kLaneChange <= 0.5 * after) {
        const V2 back = outp + d2 * kLaneChange + right_of(h2) * (lane - o);
        out.push_back({{"name", name + "Back"}, {"position", vec3(back.x, 0, back.z)}, {"rotation", euler_y(h2)}});
      }
    }
  }
  return out;
}

json instance(Description& desc, const json& j, const Place& p, Site& site) {
  engine::LoadContext& ctx = desc.ctx;
  static const std::vector<std::string> place_keys{"at", "heading", "s", "offset", "road", "turn", "lift",
                                                   "walk", "walk_seconds", "object"};
  json body;
  if (j.contains("object")) {
    auto at = ctx.enter("object");
    if (!j["object"].is_object()) ctx.fail("expected an object description");
    body = j["object"];
  } else if (j.contains("instance")) {
    body = json::object();
  } else {
    ctx.fail("a placed copy needs \"instance\": a template, or \"object\": a description");
  }
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::find(place_keys.begin(), place_keys.end(), it.key()) == place_keys.end()) body[it.key()] = *it;
  site.claim(p.at, p.heading, 1, 1);
  if (!j.contains("walk")) {
    body["position"] = vec3(p.at.x, p.y, p.at.z);
    body["rotation"] = euler_y(p.heading);
    return body;
  }
  // The holder stays unturned, so its Animator's offset is in level axes: `walk` metres ahead.
  const double walk = desc.number_or(j, "walk", 0);
  const V2 f = forward_of(p.heading) * walk;
  json holder = {{"name", body.value("name", std::string("Walker") + std::to_string(desc.index))},
                 {"position", vec3(p.at.x, p.y, p.at.z)},
                 {"components", json::array({{{"type", "Animator"}, {"set_offset", vec3(f.x, 0, f.z)},
                                              {"seconds", desc.number_or(j, "walk_seconds", 3)}}})}};
  if (body.contains("active")) {
    holder["active"] = body["active"];
    body.erase("active");
  }
  body["name"] = "Figure";
  body["rotation"] = euler_y(p.heading);
  holder["children"] = json::array({body});
  return holder;
}

json clear(Description& desc, const json& j, const Place& p, Site& site) {
  engine::LoadContext& ctx = desc.ctx;
  double w = 10, l = 10;
  if (j.contains("size")) {
    auto at = ctx.enter("size");
    const json& s = j["size"];
    if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number()) ctx.fail("expected [width, length]");
    w = desc.metres(s[0]);
    l = desc.metres(s[1]);
    if (w < 0 || l < 0) ctx.fail("a clearing's sizes must be 0 or more");
  }
  site.claim(p.at, p.heading, w / 2, l / 2);
  return nullptr;
}

}  // namespace game::level
