// What the bus meets: tagged trigger zones, "Fail_Drive" barriers, and the "Fail" strips along
// the ground's edges.
#pragma once
#include <nlohmann/json.hpp>

namespace game::level {

class Description;
class Site;
struct Place;

// A trigger box with its tag and, by its look, a marking on the ground.
nlohmann::json zone(Description& desc, const nlohmann::json& j, const Place& p, Site& site);
// A solid obstacle set across its heading.
nlohmann::json barrier(Description& desc, const nlohmann::json& j, const Place& p, Site& site);
// With "bounds": true, four "Fail" zones just inside the ground's edges; needs the ground laid.
nlohmann::json bounds(Description& desc, const Site& site);

}  // namespace game::level
