// The level builder: roads, kerbs, ground, houses, stops, zones, barriers and markers from a compact
// description, registered with the scene loader as the builder "level". This file keeps the order:
// what is made when, and where it goes among the level's children.
#include "game/level/LevelBuilder.h"

#include <cstdint>
#include <optional>

#include "engine/data/SceneLoader.h"
#include "game/level/Buildings.h"
#include "game/level/Description.h"
#include "game/level/Kits.h"
#include "game/level/Markers.h"
#include "game/level/Pieces.h"
#include "game/level/Roads.h"
#include "game/level/Roadside.h"
#include "game/level/Site.h"
#include "game/level/Stops.h"
#include "game/level/Zones.h"

namespace game {

using nlohmann::json;

namespace {

using namespace level;

// The level's sky, light and fog as a LevelSky component; null when the look asks for none.
json sky_component(const Look& look, const json& pools) {
  // With no kit, and no time or "day", there is nothing to set and the level gets no component. A
  // kit always sets fog, so its backdrop is never lost here.
  if (look.sky.empty() && !look.fog.is_array()) return nullptr;
  json sky = {{"type", "LevelSky"}};
  if (!look.sky.empty()) sky["sky"] = look.sky;
  if (look.ambient.is_array()) sky["ambient"] = look.ambient;
  if (look.fog.is_array()) sky["fog"] = look.fog;
  // This is the name of the group that build adds for the same pools, under the same test; the two
  // strings must stay equal.
  if (!pools.empty()) sky["lights"] = "LampLight";
  if (look.kit && !look.kit->backdrop.empty()) sky["backdrop"] = look.kit->backdrop;
  return sky;
}

// Works in three steps: read the settings, make everything that has a written place, then plant
// and assemble the children in their final order. The pieces share one site, which gathers the
// claimed ground, and one random stream.
json build(Description& desc) {
  const json& d = desc.d;
  engine::LoadContext& ctx = desc.ctx;
  json out = json::object();
  for (const char* k : {"name", "tag", "active", "position", "rotation", "scale", "components", "comment"})
    if (d.contains(k)) out[k] = d[k];
  desc.check_keys();

  std::uint64_t seed = 1;
  if (d.contains("seed")) {
    auto at = ctx.enter("seed");
    // Read as 32 bits, though it is kept in 64 for Rng.
    seed = ctx.number<std::uint32_t>(d["seed"]);
  }
  // Buildings, trees and the roadside draw from this one stream in turn, so an extra draw in one
  // of them changes the numbers the later ones get, and with them existing levels.
  Rng rng(seed);
  const Look look = read_look(desc);
  const std::vector<Road> roads = read_roads(desc);
  Site site(roads);

  json kids = json::array();
  if (d.contains("children")) {
    auto at = ctx.enter("children");
    if (!d["children"].is_array()) ctx.fail("\"children\" must be an array");
    // These go in before any group, so their indices stay fixed. The index of a group does not,
    // since empty groups are left out.
    for (auto& c : d["children"]) kids.push_back(c);
  }
  // Every placed thing first claims its ground, so the houses and trees planted after keep off it.
  json stops = desc.list("stops", roads, [&](const json& j, Place p) { return stop(desc, j, p, site, look, seed); });
  json zones = desc.list("zones", roads, [&](const json& j, Place p) { return zone(desc, j, p, site); });
  json barriers = desc.list("barriers", roads, [&](const json& j, Place p) { return barrier(desc, j, p, site); });
  json starts = desc.list("starts", roads, [&](const json& j, Place p) { return marker(desc, j, p, site, "Start"); });
  json spots = desc.list("spots", roads, [&](const json& j, Place p) { return marker(desc, j, p, site, "Spot"); });
  json placed = desc.list("instances", roads, [&](const json& j, Place p) { return instance(desc, j, p, site); });
  // Run only for its claims: clear returns null for each entry, and the resulting list is dropped.
  desc.list("clear", roads, [&](const json& j, Place p) { return clear(desc, j, p, site); });
  // bends gets the site as const and waypoint gets none, so neither can claim ground. The bends'
  // points come first in the shared list.
  json ways = bends(desc, site);
  for (auto& w : desc.list("waypoints", roads, [&](const json& j, Place p) { return waypoint(desc, j, p); })) ways.push_back(w);

  json pools = json::array();  // the lamps' pools of light, after dark
  if (auto g = ground(desc, look, site); !g.is_null()) kids.push_back(g);
  if (!roads.empty()) kids.push_back(group("Roads", road_pieces(site)));
  if (!stops.empty()) kids.push_back(group("Stops", stops));
  // Comes after all the lists above, whose claims must be in the site by now. The seed is passed
  // besides the stream, as it is for the stops.
  if (!look.buildings.is_null()) kids.push_back(group("Buildings", buildings(desc, look, site, rng, seed)));
  if (!look.trees.is_null()) kids.push_back(group("Trees", trees(desc, look, site, rng)));
  if (look.kit) {
    // roadside also fills pools, so it has to run before the test below and before sky_component.
    if (json p = roadside(look, site, rng, pools); !p.empty()) kids.push_back(group("Roadside", p));
    if (!pools.empty()) kids.push_back(group("LampLight", pools));
  }
  if (!zones.empty()) kids.push_back(group("Zones", zones));
  if (json b = bounds(desc, site); !b.empty()) kids.push_back(group("Bounds", b));
  if (!barriers.empty()) kids.push_back(group("Barriers", barriers));
  if (!starts.empty()) kids.push_back(group("Starts", starts));
  if (!spots.empty()) kids.push_back(group("Spots", spots));
  if (!placed.empty()) kids.push_back(group("Placed", placed));
  if (!roads.empty()) kids.push_back(group("Streets", streets(roads, look.kit_name)));
  if (!ways.empty()) kids.push_back(group("Waypoints", ways));
  // Written only now that the list is complete; "children" was not among the keys copied at the
  // start.
  out["children"] = std::move(kids);
  if (json sky = sky_component(look, pools); !sky.is_null()) {
    // The sky is appended after the description's own components, which keep their order; the
    // array is made only when there was none.
    if (!out.contains("components")) out["components"] = json::array();
    out["components"].push_back(sky);
  }
  return out;
}

}  // namespace

// The type is checked before anything looks up a key. Description keeps references to both
// arguments, which is fine as it lives only for this call.
json expand_level(const json& description, engine::LoadContext& ctx) {
  if (!description.is_object()) ctx.fail("a level description is an object");
  level::Description desc(description, ctx);
  return build(desc);
}

namespace {
// Initialising this constant is what registers the builder, during static initialisation; its
// value is not read, hence maybe_unused.
[[maybe_unused]] const bool registered = engine::SceneLoader::add_builder("level", expand_level);
}  // namespace

}  // namespace game
