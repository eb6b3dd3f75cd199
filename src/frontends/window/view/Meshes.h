// The primitive shapes a Renderer draws, built on the CPU: each fills a box of size 1 centred on
// the object (a Renderer's `size` then scales it), with outward normals and 0..1 texture coordinates.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace window {

struct MeshData {
  std::vector<float> vertices;  // x y z, nx ny nz, u v
  std::vector<std::uint16_t> indices;
};

enum class Shape { box, cylinder, sphere, capsule, plane };

// Returns false for a name that is none of the shapes.
bool shape_from_name(std::string_view name, Shape& out);

// `segments` is the number of sides around the round shapes (a quality setting).
MeshData make_box();
MeshData make_plane();  // the x-z square, facing +y
MeshData make_cylinder(int segments);
MeshData make_sphere(int segments);
// A flat round of `segments` sides and diameter 1 in the x-y plane, facing +z.
MeshData make_disc(int segments);
// A capsule `height` diameters tall (at least 1, which is a sphere), to be scaled by
// (size.x, size.y / height, size.z) so its round ends stay round.
MeshData make_capsule(int segments, float height);

}  // namespace window
