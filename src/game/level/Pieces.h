// The object descriptions a level is made of: shapes, box colliders, placed pieces and groups.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "game/level/Geometry.h"

namespace game::level {

nlohmann::json renderer(const std::string& shape, const std::string& material, nlohmann::json size);
nlohmann::json collider(nlohmann::json size, nlohmann::json center, bool trigger);
// A named object at a place on the ground, turned to a heading.
nlohmann::json piece(const std::string& name, V2 at, double y, double heading, nlohmann::json components);
nlohmann::json group(const std::string& name, nlohmann::json children);
// An unturned part of something, at a position in its frame, with one shape.
nlohmann::json part(const std::string& name, nlohmann::json position, const std::string& shape, const std::string& material,
                    nlohmann::json size);
// A box from a to b (its length), `width` across and `height` high, its centre at y.
nlohmann::json strip(const std::string& name, V2 a, V2 b, double y, double width, double height, const std::string& mat,
                     bool solid);

}  // namespace game::level
