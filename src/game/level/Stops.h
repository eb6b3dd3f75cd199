// Bus stops: a shelter with its bench and sign on the pavement, and with a kit a landmark behind it.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>

namespace game::level {

class Description;
class Site;
struct Look;
struct Place;

// The stop of list entry `j` at `p`; it claims its ground and its landmark's.
nlohmann::json stop(Description& desc, const nlohmann::json& j, const Place& p, Site& site, const Look& look,
                    std::uint64_t seed);

}  // namespace game::level
