// The place kits ("city", "suburb", ...): what a place looks like where the description does not
// say; and the level's look as read from "kit" and "time".
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace game::level {

class Description;

// Its ground, houses, trees, roadside and sky. The description's own "ground", "buildings" and
// "trees" keys win over these, key by key.
struct Kit {
  nlohmann::json ground = nlohmann::json::object();
  nlohmann::json buildings;  // null: none
  nlohmann::json trees;      // null: none
  std::string crown = "Leaves";
  bool pines = false;     // tall narrow crowns
  bool gables = false;    // pitched roofs
  double lamps = 0;       // metres between street lamps, 0: none
  int rails = 0;          // guard rails beside the road: 0 none, 1 right side, 2 both
  bool cliff = false;     // rock walls on the left, the drop behind the rail on the right
  bool cacti = false;     // cacti and rocks scattered in the sand
  bool banks = false;     // snow banks along the pavements
  bool shops = false;     // shopfronts on the ground storeys
  std::string backdrop;   // the far land round the horizon
  double fog_start = 0, fog_end = 0;  // metres; 0: the camera's far clip sets the fog
};

std::optional<Kit> kit_named(const std::string& name);

// The level's kit and time of day, and what they make of its ground, houses, trees and sky.
struct Look {
  std::string kit_name;  // as the description names it, "" for none
  std::optional<Kit> kit;
  nlohmann::json ground, buildings, trees, ambient, fog;  // null where nothing is asked
  std::string sky;
  bool night = false;  // at dusk and night the lamps glow
};

// "kit" sets the defaults of a place; "time" its sky and light ("day" by default).
Look read_look(Description& desc);

}  // namespace game::level
