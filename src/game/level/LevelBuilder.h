// The level builder: expands a compact level description into an ordinary object description.
//
// A scene object (or template) written as {"build": "level", ...} is expanded at load by
// `expand_level`, always the same way for the same description: the same children in the same
// order, buildings placed from the description's own seed. The game's components then see plain
// objects and children.
//
// Description keys (all optional except where said):
//   "name", "tag", "active", "position", "rotation", "scale", "components", "comment"
//                passed through to the level object unchanged.
//   "seed"       integer for the buildings and trees (default 1).
//   "children"   object descriptions put first, in order: child 0 of the level is the first entry,
//                child 1 the second, and so on. Scripts that switch the level's child k rely on it.
//   "roads"      list of roads; "road" is a single one. A road is
//                {"points": [[x, z], ...] (two or more), "width": 9, "material": "Road",
//                 "kerb": true, "pavement": 3}. Road k is index k in places (below); "road" is road 0.
//   "ground"     {"material": "Grass", "margin": 60} or false: a ground slab under everything,
//                sized from the roads' extent plus the margin.
//   "bounds"     true: four "Fail" zones along the ground's edges, so leaving the map fails the
//                level instead of falling forever.
//   "buildings"  {"spacing": 16, "setback": 3, "height": [6, 24], "depth": [8, 14], "width": [8, 14],
//                 "materials": ["Building0", ...], "roads": [0, ...], "sides": "both"|"left"|"right"}
//                rows of houses along the roads, kept clear of roads, stops, zones and barriers.
//   "trees"      {"count": 20, "spread": 30}: trees scattered beside the roads, kept clear likewise.
//   "stops"      list of bus stops {"name", place, "side": "right"|"left"}: a shelter
//                and a sign on the pavement. With an "s" place, the stop stands beside road point s.
//   "zones"      list of trigger boxes {"tag": "Pick"|"Drop"|"Fail"|"Complete"|"Mud"|..., "name",
//                place, "size": [w, h, l], "look": "marker"|"mud"|"water"|"pit"|"none"}. On a road
//                place the default size spans the road. A zone is a trigger BoxCollider with a tag.
//   "barriers"   list of "Fail_Drive" obstacles {"name", place, "length": 6}: solid BoxColliders,
//                set across their heading ("turn" turns them).
//   "starts", "spots"
//                lists of empty marker objects {"name", place}: where the bus starts and where a staged
//                scene puts it; a marker's rotation is its heading.
//   "instances"  list of {"instance": template or "object": {description}, "name", place, "walk": m,
//                "walk_seconds": s, other object keys}: copies placed at a place. With "walk" the copy
//                sits in a holder whose Animator (no drive) moves it `walk` metres along its heading
//                while it is on, e.g. a passenger stepping towards the bus door.
//   "clear"      list of {place, "size": [width, length]}: ground kept free of houses and trees.
//   "bends"      true or {"lane": width / 4, "radius": 12}: at every bend of every road three empty
//                markers, "Bend<i>In", "Bend<i>" and "Bend<i>Out" for road point i (road k > 0:
//                "Road<k>Bend<i>..."), on an arc of that radius through the turn, `lane` metres right
//                of the centre line, swung wide where a tight turn would put a bus off the road;
//                a turn swung wide also gets "Bend<i>From" and "Bend<i>Back", 12 m before and after
//                it in the lane, where its straights have room.
//   (every road also becomes a "Street" in the group "Streets": its centre line and widths, for
//   the traffic that drives its lanes and the people who walk its pavements)
//   "waypoints"  list of empty markers {"name", place}: points to drive through (around road works,
//                to a stopping place). Neither list claims ground; both go in the group "Waypoints".
//
//   "kit"        "city"|"suburb"|"highway"|"desert"|"mountain"|"snow": defaults for "ground",
//                "buildings" and "trees" (the description's own keys win, key by key; false: none),
//                a roadside (lamps, guard rails, rock walls, cacti and rocks, snow banks) in the group
//                "Roadside", a landmark as child 1 of every stop, and the place's fog.
//   "time"       "day"|"dusk"|"night"|"snowfall": the level's sky; at dusk and night the lamps glow.
//                Kit and time go on the level as a LevelSky component.
//
// A place is either {"at": [x, z] or [x, y, z], "heading": degrees} or a point on a road:
// {"s": metres along the road's centre line, "offset": metres to the right of it (negative: left),
//  "road": k (default 0), "turn": degrees added to the road's heading}. Heading 0 faces +z, 90 faces +x;
// the bus's right is +x at heading 0. "lift" raises a place above the road surface.
//
// Materials named by default (scenes include shared/level_kit.json, which defines them): "Road",
// "Kerb", "Pavement", "Grass", "Building0".."Building5", "Roof", "Window", "ShelterFrame",
// "ShelterGlass", "StopSign", "Bench", "Barrier", "Trunk", "Leaves", "ZonePick", "ZoneDrop",
// "ZoneComplete", "Mud", "Water", "Pit"; with a kit also those of its houses, roadside and landmarks.
#pragma once
#include <nlohmann/json.hpp>

namespace engine {
class LoadContext;
}

namespace game {

// The expansion itself; errors name the file, the line and the problem through `ctx`.
nlohmann::json expand_level(const nlohmann::json& description, engine::LoadContext& ctx);

}  // namespace game
