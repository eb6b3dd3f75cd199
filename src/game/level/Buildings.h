// Planted along the roads: rows of houses and scattered trees, each kept off all that is claimed.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>

#include "game/level/Geometry.h"

namespace game::level {

class Description;
class Site;
struct Look;

// The houses asked for by the look's "buildings" (not null).
nlohmann::json buildings(Description& desc, const Look& look, Site& site, Rng& rng, std::uint64_t seed);
// The trees asked for by the look's "trees" (not null).
nlohmann::json trees(Description& desc, const Look& look, Site& site, Rng& rng);

}  // namespace game::level
