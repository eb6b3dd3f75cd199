// Empty markers and placed copies: where the bus starts and is put, points to drive through, the
// bends' arcs, copies of templates or descriptions, and ground kept clear.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace game::level {

class Description;
class Site;
struct Place;

// A "Start" or "Spot" marker; it claims room for a bus.
nlohmann::json marker(Description& desc, const nlohmann::json& j, const Place& p, Site& site, const std::string& kind);
// A point to drive through; it claims no ground, so adding one never moves a house or a tree.
nlohmann::json waypoint(Description& desc, const nlohmann::json& j, const Place& p);
// With "bends", three points per bend of every road (and two more where a turn swings wide).
nlohmann::json bends(Description& desc, const Site& site);
// A copy of a template or a description at a place, in a walking holder with "walk".
nlohmann::json instance(Description& desc, const nlohmann::json& j, const Place& p, Site& site);
// Ground kept free of houses and trees for what the scene puts there itself; makes nothing.
nlohmann::json clear(Description& desc, const nlohmann::json& j, const Place& p, Site& site);

}  // namespace game::level
