// The object descriptions a level is made of.
#include "game/level/Pieces.h"

namespace game::level {

using nlohmann::json;

// The size is moved into the object, so a caller that needs it twice, as strip does, builds it
// anew.
json renderer(const std::string& shape, const std::string& material, json size) {
  return {{"type", "Renderer"}, {"shape", shape}, {"material", material}, {"size", std::move(size)}};
}

json collider(json size, json center, bool trigger) {
  json c = {{"type", "BoxCollider"}, {"size", std::move(size)}, {"center", std::move(center)}};
  // The key is written only for a trigger; a solid collider has no "trigger" key at all.
  if (trigger) c["trigger"] = true;
  return c;
}

json piece(const std::string& name, V2 at, double y, double heading, json components) {
  return {{"name", name}, {"position", vec3(at.x, y, at.z)}, {"rotation", euler_y(heading)},
          {"components", std::move(components)}};
}

// Writes no position or rotation, since the road pieces put under it are already placed in level
// coordinates.
json group(const std::string& name, json children) { return {{"name", name}, {"children", std::move(children)}}; }

json part(const std::string& name, json position, const std::string& shape, const std::string& material, json size) {
  return {{"name", name}, {"position", std::move(position)}, {"components", json::array({renderer(shape, material, std::move(size))})}};
}

json strip(const std::string& name, V2 a, V2 b, double y, double width, double height, const std::string& mat,
           bool solid) {
  // The length goes on the box's own z, which the heading turns onto the line from a to b. Centred
  // on the midpoint, a 10 m strip reaches 5 m each way and ends at a and b.
  const double len = length(b - a);
  json comps = json::array({renderer("box", mat, vec3(width, height, len))});
  if (solid) comps.push_back(collider(vec3(width, height, len), vec3(0, 0, 0), false));
  return piece(name, (a + b) * 0.5, y, heading_of(b - a), std::move(comps));
}

}  // namespace game::level
