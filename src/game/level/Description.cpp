// Reading and checking a level description.
#include "game/level/Description.h"

#include <cmath>
#include <map>

namespace game::level {

using nlohmann::json;

namespace {

// Any coordinate or size, either way: a hostile or mistyped number is refused, not built.
constexpr double kMaxMetres = 100000;

// The keys each list's entries may have besides a place; copies placed by "instances" take any.
const std::vector<std::string>* own_keys(const std::string& list) {
  // Built once on first use. A list missing from this map yields null, which check_entry_keys
  // takes as "accept every key", so a new list whose entries should be checked needs a row here.
  static const std::map<std::string, std::vector<std::string>> keys{
      {"stops", {"name", "side"}},  {"zones", {"name", "tag", "size", "look"}}, {"barriers", {"name", "length"}},
      {"starts", {"name"}},         {"spots", {"name"}},                        {"clear", {"size"}},
      {"waypoints", {"name"}}};
  auto it = keys.find(list);
  return it == keys.end() ? nullptr : &it->second;
}

}  // namespace

// Each unknown key is entered into the context before failing, so the error points at that key and
// not at the level as a whole.
void Description::check_keys() {
  static const std::vector<std::string> known{
      "build", "name",   "tag",       "active", "position", "rotation", "scale",  "components", "comment",
      "seed",  "children", "road",    "roads",  "ground",   "bounds",   "buildings", "trees",   "stops",
      "zones", "barriers", "starts",  "spots",  "instances", "clear", "bends", "waypoints", "kit",
      "time"};
  for (auto it = d.begin(); it != d.end(); ++it)
    if (std::find(known.begin(), known.end(), it.key()) == known.end()) {
      auto at = ctx.enter(it.key());
      ctx.fail("unknown level key \"" + it.key() + "\"");
    }
}

// A key passes if it is in the list's own row or among the place keys shared by all lists.
void Description::check_entry_keys(const std::string& list, const json& j) {
  static const std::vector<std::string> place_keys{"at", "heading", "s", "offset", "road", "turn", "lift", "comment"};
  if (const auto* allowed = own_keys(list))
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::find(allowed->begin(), allowed->end(), it.key()) == allowed->end() &&
          std::find(place_keys.begin(), place_keys.end(), it.key()) == place_keys.end()) {
        auto at_k = ctx.enter(it.key());
        ctx.fail("unknown key \"" + it.key() + "\" in " + list);
      }
}

// The fallback is returned as it is; only a value written in the description goes through the
// checks in metres.
double Description::number_or(const json& j, const char* key, double fallback) {
  if (!j.contains(key)) return fallback;
  auto at = ctx.enter(key);
  return metres(j[key]);
}

double Description::metres(const json& v) {
  if (!v.is_number()) ctx.fail("expected a number");
  const double x = ctx.number<double>(v);
  // The limit itself passes: 100000 is accepted, 100000.5 is not.
  if (std::fabs(x) > kMaxMetres) ctx.fail("number out of range (at most " + std::to_string(int(kMaxMetres)) + " either way)");
  return x;
}

// The fallback is held to the same rule as a written value, so a caller must pass one above 0.
double Description::positive_or(const json& j, const char* key, double fallback, const char* what) {
  const double x = number_or(j, key, fallback);
  if (!(x > 0)) {
    // The key is entered again because number_or left it when it returned.
    auto at = ctx.enter(key);
    ctx.fail(std::string(what) + " must be above 0");
  }
  return x;
}

std::string Description::text_or(const json& j, const char* key, const std::string& fallback) {
  if (!j.contains(key)) return fallback;
  auto at = ctx.enter(key);
  if (!j[key].is_string()) ctx.fail("expected a text");
  return j[key].get<std::string>();
}

// Equal ends are allowed, so [14, 14] asks for one fixed size, while [0, 5] passes the order check
// and then fails for its least value. The fallback is not checked.
std::pair<double, double> Description::range_or(const json& j, const char* key, std::pair<double, double> fallback) {
  if (!j.contains(key)) return fallback;
  auto at = ctx.enter(key);
  const json& r = j[key];
  if (!r.is_array() || r.size() != 2 || !r[0].is_number() || !r[1].is_number() || r[0] > r[1])
    ctx.fail("expected [least, most]");
  const std::pair<double, double> out{metres(r[0]), metres(r[1])};
  if (!(out.first > 0)) ctx.fail("expected [least, most], both above 0");
  return out;
}

// With three numbers the middle one is left out here: [3, 1, 8] gives x 3 and z 8, and place()
// picks up the 1 as y.
V2 Description::point(const json& p) {
  if (!p.is_array() || (p.size() != 2 && p.size() != 3)) ctx.fail("expected [x, z] or [x, y, z]");
  for (auto& v : p)
    if (!v.is_number()) ctx.fail("expected numbers");
  return p.size() == 2 ? V2{metres(p[0]), metres(p[1])} : V2{metres(p[0]), metres(p[2])};
}

// Either form fills position and heading first; "turn" and "lift" are then added on top, so they
// work for both. The code counts on ctx.fail not returning, since a bad road index would otherwise
// be used just below.
Place Description::place(const json& j, const std::vector<Road>& roads) {
  Place p;
  if (j.contains("at")) {
    auto at = ctx.enter("at");
    p.at = point(j["at"]);
    if (j["at"].size() == 3) p.y = metres(j["at"][1]);
    p.heading = number_or(j, "heading", 0);
    if (j.contains("s")) ctx.fail("a place is either \"at\" or \"s\", not both");
  } else if (j.contains("s")) {
    int k = 0;
    if (j.contains("road")) {
      auto at = ctx.enter("road");
      k = ctx.number<int>(j["road"]);
    }
    // In a level without roads, k = 0 already fails here. The error then points at "s", as there
    // is no "road" key to blame.
    if (k < 0 || k >= static_cast<int>(roads.size())) {
      auto at = ctx.enter(j.contains("road") ? "road" : "s");
      ctx.fail("no road " + std::to_string(k) + " in this level");
    }
    const Road& road = roads[static_cast<std::size_t>(k)];
    const double s = number_or(j, "s", 0);
    // The small slack keeps an s at the very end of the road from being refused over a rounding
    // error.
    if (s < 0 || s > road.total() + 1e-6) {
      auto at = ctx.enter("s");
      ctx.fail("s is past the road's ends (0 to " + std::to_string(r3(road.total())) + ")");
    }
    // pose writes both the position and the heading, so the road's direction is the base that
    // "turn" adds to.
    road.pose(s, number_or(j, "offset", 0), p.at, p.heading);
    p.road = k;
  } else {
    ctx.fail("a place needs \"at\": [x, z] or \"s\": metres along a road");
  }
  // The sum is not wrapped: heading 350 with turn 20 gives 370, which sine and cosine read as 10.
  p.heading += number_or(j, "turn", 0);
  p.y += number_or(j, "lift", 0);
  return p;
}

// The index is the one list() sets before it calls make, so this is meant for use inside that
// call. The third unnamed entry of "starts" becomes "Start2", as counting begins at 0.
std::string Description::name_or(const json& j, const std::string& fallback) {
  return text_or(j, "name", fallback + std::to_string(index));
}

}  // namespace game::level
