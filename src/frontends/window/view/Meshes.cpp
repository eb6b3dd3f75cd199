// Primitive shape meshes: boxes, planes, cylinders, spheres and capsules.
#include "frontends/window/view/Meshes.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace window {

namespace {

// Builds triangle meshes on the CPU as interleaved floats, eight per vertex, with 16-bit indices.
// The make functions fill a MeshData through a Builder, which appends vertices, hands back their
// indices and settles each triangle's winding from the vertex normals. A sphere is a stack of
// bands turned about the y axis, a capsule two half spheres with a band between. Vertices must be
// added before the triangles that name them, since the winding test reads them back.
constexpr float kPi = 3.14159265358979f;

class Builder {
 public:
  explicit Builder(MeshData& m) : m_(m) {}
  // The index is the count of whole vertices less one: after the third, 24 / 8 - 1 = 2. At 16 bits
  // it can number 65536 vertices.
  std::uint16_t vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    for (float f : {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y}) m_.vertices.push_back(f);
    return static_cast<std::uint16_t>(m_.vertices.size() / 8 - 1);
  }
  // Orders each triangle counter-clockwise seen from where its normals point, so callers need not
  // think about winding and back-face culling stays right.
  void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    const glm::vec3 pa = pos(a), pb = pos(b), pc = pos(c);
    const glm::vec3 n = normal(a) + normal(b) + normal(c);
    // The cross product points to the side from which a, b, c run counter-clockwise; if that is
    // against the summed normals, swapping two corners turns the face. A triangle without area
    // gives 0 and keeps its order.
    if (glm::dot(glm::cross(pb - pa, pc - pa), n) < 0.0f) std::swap(b, c);
    m_.indices.push_back(a);
    m_.indices.push_back(b);
    m_.indices.push_back(c);
  }
  void quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }

 private:
  glm::vec3 pos(std::uint16_t i) const { return {m_.vertices[i * 8u], m_.vertices[i * 8u + 1], m_.vertices[i * 8u + 2]}; }
  glm::vec3 normal(std::uint16_t i) const {
    return {m_.vertices[i * 8u + 3], m_.vertices[i * 8u + 4], m_.vertices[i * 8u + 5]};
  }
  MeshData& m_;
};

// A ring of quads around the y axis from (y0, r0) to (y1, r1), normals given per ring.
void lathe_band(Builder& b, int segments, float y0, float r0, glm::vec2 n0, float v0, float y1, float r1, glm::vec2 n1,
                float v1) {
  // One column more than there are sides: the last stands where the first does but has u = 1, so
  // the texture does not run backwards across the closing side.
  for (int i = 0; i <= segments; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(segments);
    const float a = u * 2.0f * kPi;
    const float cx = std::sin(a), cz = std::cos(a);
    const std::uint16_t lo =
        b.vertex({cx * r0, y0, cz * r0}, glm::normalize(glm::vec3(cx * n0.x, n0.y, cz * n0.x)), {u, v0});
    b.vertex({cx * r1, y1, cz * r1}, glm::normalize(glm::vec3(cx * n1.x, n1.y, cz * n1.x)), {u, v1});
    if (i == 0) continue;
    // Each column adds its lower vertex and then its upper, so the previous lower one is two back:
    // with lo = 6 the quad is 4, 6, 7, 5.
    const auto prev = static_cast<std::uint16_t>(lo - 2);
    b.quad(prev, lo, static_cast<std::uint16_t>(lo + 1), static_cast<std::uint16_t>(prev + 1));
  }
}

void disc(Builder& b, int segments, float y, float radius, float facing) {
  const std::uint16_t centre = b.vertex({0, y, 0}, {0, facing, 0}, {0.5f, 0.5f});
  std::uint16_t prev = 0;
  for (int i = 0; i <= segments; ++i) {
    const float a = static_cast<float>(i) / static_cast<float>(segments) * 2.0f * kPi;
    const float cx = std::sin(a), cz = std::cos(a);
    const std::uint16_t v = b.vertex({cx * radius, y, cz * radius}, {0, facing, 0}, {0.5f + cx * 0.5f, 0.5f + cz * 0.5f});
    if (i > 0) b.triangle(centre, prev, v);
    prev = v;
  }
}

// Rings of a sphere of radius r from latitude lat0 to lat1 (radians, -pi/2 bottom), centred at cy.
void sphere_zone(Builder& b, int segments, int rings, float r, float cy, float lat0, float lat1, float v0, float v1) {
  for (int k = 0; k < rings; ++k) {
    const float t0 = static_cast<float>(k) / static_cast<float>(rings);
    const float t1 = static_cast<float>(k + 1) / static_cast<float>(rings);
    const float a0 = lat0 + (lat1 - lat0) * t0, a1 = lat0 + (lat1 - lat0) * t1;
    // Latitude a lies r sin a above cy on a ring of radius r cos a, with (cos a, sin a) as its
    // outward normal. With r = 0.5 and six rings from pole to pole, the first band climbs from y =
    // -0.5, radius 0, to y = -0.433, radius 0.25.
    lathe_band(b, segments, cy + r * std::sin(a0), r * std::cos(a0), {std::cos(a0), std::sin(a0)}, v0 + (v1 - v0) * t0,
               cy + r * std::sin(a1), r * std::cos(a1), {std::cos(a1), std::sin(a1)}, v0 + (v1 - v0) * t1);
  }
}

}  // namespace

// An unknown name leaves `out` as it was, so a caller can set its fallback beforehand, as the view
// does with a box.
bool shape_from_name(std::string_view name, Shape& out) {
  if (name == "box" || name == "cube") out = Shape::box;
  else if (name == "cylinder") out = Shape::cylinder;
  else if (name == "sphere") out = Shape::sphere;
  else if (name == "capsule") out = Shape::capsule;
  else if (name == "plane" || name == "quad") out = Shape::plane;
  else return false;
  return true;
}

MeshData make_box() {
  MeshData m;
  Builder b(m);
  // Each face gets four vertices of its own, 24 in all, because a corner shared by three faces
  // could not hold three normals.
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {-1.0f, 1.0f}) {
      glm::vec3 n(0.0f);
      n[axis] = side;
      const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
      std::uint16_t idx[4];
      const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int c = 0; c < 4; ++c) {
        glm::vec3 p = n * 0.5f;
        p[ua] = corners[c].x - 0.5f;
        p[va] = corners[c].y - 0.5f;
        // Sides run u along the ground and v down from the top edge, as the textures are drawn;
        // the top and bottom map x to u and z to v, so a road's tiling runs along its length.
        const glm::vec2 uv = axis == 0   ? glm::vec2(p.z + 0.5f, 0.5f - p.y)
                             : axis == 1 ? glm::vec2(p.x + 0.5f, p.z + 0.5f)
                                         : glm::vec2(p.x + 0.5f, 0.5f - p.y);
        idx[c] = b.vertex(p, n, uv);
      }
      b.quad(idx[0], idx[1], idx[2], idx[3]);
    }
  return m;
}

MeshData make_plane() {
  MeshData m;
  Builder b(m);
  const auto a = b.vertex({-0.5f, 0, -0.5f}, {0, 1, 0}, {0, 0});
  const auto c = b.vertex({0.5f, 0, -0.5f}, {0, 1, 0}, {1, 0});
  const auto d = b.vertex({0.5f, 0, 0.5f}, {0, 1, 0}, {1, 1});
  const auto e = b.vertex({-0.5f, 0, 0.5f}, {0, 1, 0}, {0, 1});
  b.quad(a, c, d, e);
  return m;
}

MeshData make_cylinder(int segments) {
  MeshData m;
  Builder b(m);
  lathe_band(b, segments, -0.5f, 0.5f, {1, 0}, 1.0f, 0.5f, 0.5f, {1, 0}, 0.0f);
  // The caps bring their own rim vertices, so the light breaks sharply at the edge instead of
  // being smoothed over it.
  disc(b, segments, 0.5f, 0.5f, 1.0f);
  disc(b, segments, -0.5f, 0.5f, -1.0f);
  return m;
}

MeshData make_sphere(int segments) {
  MeshData m;
  Builder b(m);
  sphere_zone(b, segments, segments / 2, 0.5f, 0.0f, -kPi / 2, kPi / 2, 1.0f, 0.0f);
  return m;
}

MeshData make_disc(int segments) {
  MeshData m;
  Builder b(m);
  const auto centre = b.vertex({0, 0, 0}, {0, 0, 1}, {0.5f, 0.5f});
  std::vector<std::uint16_t> rim;
  for (int i = 0; i < segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    rim.push_back(b.vertex({0.5f * std::cos(a), 0.5f * std::sin(a), 0}, {0, 0, 1},
                           {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
  }
  // The remainder closes the fan: with 24 sides the last triangle joins rim 23 to rim 0.
  for (int i = 0; i < segments; ++i) b.triangle(centre, rim[static_cast<std::size_t>(i)], rim[static_cast<std::size_t>((i + 1) % segments)]);
  return m;
}

MeshData make_capsule(int segments, float height) {
  if (height < 1.0f) height = 1.0f;
  MeshData m;
  Builder b(m);
  // A height of 3 gives half = 1: the straight part runs from -1 to 1 and the round ends reach
  // -1.5 and 1.5.
  const float half = (height - 1.0f) * 0.5f;  // half the straight part
  // From pole to equator is a quarter turn, hence a quarter of the sides, but at least 2: 24 sides
  // give 6 rings, 7 give 2.
  const int rings = segments / 4 > 1 ? segments / 4 : 2;
  sphere_zone(b, segments, rings, 0.5f, -half, -kPi / 2, 0.0f, 1.0f, 0.75f);
  if (half > 0.0f) lathe_band(b, segments, -half, 0.5f, {1, 0}, 0.75f, half, 0.5f, {1, 0}, 0.25f);
  sphere_zone(b, segments, rings, 0.5f, half, 0.0f, kPi / 2, 0.25f, 0.0f);
  return m;
}

}  // namespace window
