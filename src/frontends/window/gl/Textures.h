// Textures made in code by name ("asphalt", "grass", "brick", "windows", ...): the game ships no
// image files. Every texture tiles seamlessly; an unknown name gives plain white.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace window {

struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top, 4 bytes a pixel
};

Pixels make_texture(std::string_view name);
// Whether the name is one the generator knows (unknown ones are white).
bool is_known_texture(std::string_view name);
// A painted surface's name (asphalt, brick...), not one of the masks.
bool is_painted_surface(std::string_view name);

}  // namespace window
