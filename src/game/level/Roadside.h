// The roadside of a kit: street lamps (and their pools of light after dark), guard rails, rock
// walls, snow banks, cacti and rocks.
#pragma once
#include <nlohmann/json.hpp>

#include "game/level/Geometry.h"

namespace game::level {

class Site;
struct Look;

// The roadside pieces of the look's kit (which must be set); after dark each lamp adds its pool
// of light to `pools`.
nlohmann::json roadside(const Look& look, Site& site, Rng& rng, nlohmann::json& pools);

}  // namespace game::level
