// Reading and checking a level description: its keys, numbers, texts and places, each mistake
// an error that names the file, the line and the problem.
#pragma once
#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/LoadContext.h"
#include "game/level/Geometry.h"
#include "game/level/Roads.h"

namespace game::level {

// Where something stands: on the ground, or at a point of a road.
struct Place {
  V2 at;
  double y = 0;
  double heading = 0;
  std::optional<int> road;  // set when the place is on a road
};

class Description {
 public:
  Description(const nlohmann::json& d, engine::LoadContext& ctx) : d(d), ctx(ctx) {}

  // Fails on a key the builder does not know.
  void check_keys();
  double number_or(const nlohmann::json& j, const char* key, double fallback);
  // A number of metres (or any bounded number): at most kMaxMetres either way.
  double metres(const nlohmann::json& v);
  double positive_or(const nlohmann::json& j, const char* key, double fallback, const char* what);
  std::string text_or(const nlohmann::json& j, const char* key, const std::string& fallback);
  std::pair<double, double> range_or(const nlohmann::json& j, const char* key, std::pair<double, double> fallback);
  V2 point(const nlohmann::json& p);
  Place place(const nlohmann::json& j, const std::vector<Road>& roads);
  // The entry's "name", else `fallback` and the entry's index in its list.
  std::string name_or(const nlohmann::json& j, const std::string& fallback);

  // Each entry of the list `key` checked and placed, then made by `make(entry, place)`.
  template <class F>
  nlohmann::json list(const char* key, const std::vector<Road>& roads, F make) {
    nlohmann::json out = nlohmann::json::array();
    if (!d.contains(key)) return out;
    auto at = ctx.enter(key);
    if (!d[key].is_array()) ctx.fail(std::string("\"") + key + "\" must be an array");
    for (std::size_t i = 0; i < d[key].size(); ++i) {
      auto at_i = ctx.enter(i);
      const nlohmann::json& j = d[key][i];
      if (!j.is_object()) ctx.fail("expected an object");
      check_entry_keys(key, j);
      index = static_cast<int>(i);
      out.push_back(make(j, place(j, roads)));
    }
    return out;
  }

  const nlohmann::json& d;
  engine::LoadContext& ctx;
  int index = 0;  // of the list entry being made

 private:
  void check_entry_keys(const std::string& list, const nlohmann::json& j);
};

}  // namespace game::level
