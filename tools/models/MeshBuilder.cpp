// Mesh pieces for the model generators.
#include "MeshBuilder.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>

namespace models {

// Applies the current transform and joint to one vertex. The returned index counts within p alone,
// so it must not be used in another primitive's indices.
std::uint32_t MeshBuilder::add(Primitive& p, glm::vec3 pos, glm::vec3 n, glm::vec2 uv) {
  const glm::vec3 world = glm::vec3(transform_ * glm::vec4(pos, 1.0f));
  // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1, 1),
  // normal (1, 1, 0) becomes (0.5, 1, 0), then about (0.45, 0.89, 0). The transform must be
  // invertible.
  const glm::mat3 normal_m = glm::transpose(glm::inverse(glm::mat3(transform_)));
  glm::vec3 wn = normal_m * n;
  const float len = glm::length(wn);
  // A zero normal cannot be normalized, so it becomes straight up.
  wn = len > 0.0f ? wn / len : glm::vec3(0, 1, 0);
  p.vertices.push_back({world, wn, uv, joint_});
  return static_cast<std::uint32_t>(p.vertices.size() - 1);
}

// Corners run counter-clockwise seen from the front; uv0 lands on a and uv1 on c.
void MeshBuilder::quad(int material, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec2 uv0,
                       glm::vec2 uv1) {
  Primitive& p = prims_[material];
  p.material = material;
  // Only a, b and c set the normal, so they must not lie on one line, and d should share their
  // plane. For a (0,0,0), b (1,0,0), c (1,1,0) it is +z.
  const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
  const auto ia = add(p, a, n, {uv0.x, uv0.y});
  const auto ib = add(p, b, n, {uv1.x, uv0.y});
  const auto ic = add(p, c, n, {uv1.x, uv1.y});
  const auto id = add(p, d, n, {uv0.x, uv1.y});
  p.indices.insert(p.indices.end(), {ia, ib, ic, ia, ic, id});
}

// c is the centre and s the full size. The faces share no vertices, which keeps the edges sharp:
// 24 vertices and 36 indices.
void MeshBuilder::box(int material, glm::vec3 c, glm::vec3 s, float uv_scale) {
  const glm::vec3 h = s * 0.5f;
  const glm::vec3 lo = c - h, hi = c + h;
  // A positive uv_scale repeats the texture by size, so a 4 by 2 face at 0.5 gets (2, 1);
  // otherwise each face shows the image once.
  auto uv = [&](float w, float hgt) { return uv_scale > 0.0f ? glm::vec2(w, hgt) * uv_scale : glm::vec2(1, 1); };
  // +x, -x, +y, -y, +z, -z
  quad(material, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {0, 0}, uv(s.z, s.y));
  quad(material, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {0, 0}, uv(s.z, s.y));
  quad(material, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {0, 0}, uv(s.x, s.z));
  quad(material, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {0, 0}, uv(s.x, s.z));
  quad(material, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 0}, uv(s.x, s.y));
  quad(material, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {0, 0}, uv(s.x, s.y));
}

namespace {

// Outward normal of a counter-clockwise outline at corner i: the mean of its two edges' normals.
glm::vec2 outline_normal(const std::vector<glm::vec2>& pr, std::size_t i, bool smooth, bool next_edge) {
  const std::size_t n = pr.size();
  auto edge_n = [&](std::size_t a) {
    const glm::vec2 e = pr[(a + 1) % n] - pr[a];
    // Turns the edge clockwise, which points outward on a counter-clockwise outline: a bottom edge
    // (1, 0) gives (0, -1). Neighbouring corners must differ, as a zero-length edge has no
    // direction.
    return glm::normalize(glm::vec2(e.y, -e.x));
  };
  // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at corner 0.
  const glm::vec2 before = edge_n((i + n - 1) % n), after = edge_n(i);
  if (!smooth) return next_edge ? after : before;
  return glm::normalize(before + after);
}

}  // namespace

// Expects a counter-clockwise outline and z0 below z1; otherwise the faces turn inward.
void MeshBuilder::extrude_z(int material, const std::vector<glm::vec2>& pr, float z0, float z1, bool smooth,
                            float uv_scale, int cap_material) {
  Primitive& p = prims_[material];
  p.material = material;
  const std::size_t n = pr.size();
  // Length walked round the outline so far, so v runs on from one side to the next instead of
  // restarting.
  float along = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 a = pr[i], b = pr[(i + 1) % n];
    // In flat mode both calls return the normal of edge i: it is the edge after corner i and the
    // edge before corner i + 1. In smooth mode adjacent sides get the same averaged normal at
    // their common corner.
    const glm::vec2 na = outline_normal(pr, i, smooth, true), nb = outline_normal(pr, (i + 1) % n, smooth, false);
    const float len = glm::length(b - a);
    const float v0 = along * uv_scale, v1 = (along + len) * uv_scale;
    along += len;
    const auto i0 = add(p, {a.x, a.y, z0}, {na.x, na.y, 0}, {z0 * uv_scale, v0});
    const auto i1 = add(p, {b.x, b.y, z0}, {nb.x, nb.y, 0}, {z0 * uv_scale, v1});
    const auto i2 = add(p, {b.x, b.y, z1}, {nb.x, nb.y, 0}, {z1 * uv_scale, v1});
    const auto i3 = add(p, {a.x, a.y, z1}, {na.x, na.y, 0}, {z1 * uv_scale, v0});
    p.indices.insert(p.indices.end(), {i0, i1, i2, i0, i2, i3});
  }
  Primitive& cp = prims_[cap_material < 0 ? material : cap_material];
  cp.material = cap_material < 0 ? material : cap_material;
  for (int side = 0; side < 2; ++side) {
    const float z = side ? z1 : z0;
    const glm::vec3 nrm = side ? glm::vec3(0, 0, 1) : glm::vec3(0, 0, -1);
    // The caps may go into the same primitive as the sides, so their indices start from its
    // current size.
    const std::uint32_t first = static_cast<std::uint32_t>(cp.vertices.size());
    for (const auto& q : pr) add(cp, {q.x, q.y, z}, nrm, {q.x * 0.3f + 0.5f, q.y * 0.3f});
    // A fan from the first corner, 5 corners giving 3 triangles, so the outline must be convex or
    // at least fully visible from that corner. The z0 cap reverses the order to face the other
    // way.
    for (std::uint32_t k = 1; k + 1 < n; ++k) {
      if (side)
        cp.indices.insert(cp.indices.end(), {first, first + k, first + k + 1});
      else
        cp.indices.insert(cp.indices.end(), {first, first + k + 1, first + k});
    }
  }
}

void MeshBuilder::extrude_x(int material, const std::vector<glm::vec2>& pr, float x0, float x1, bool smooth,
                            int cap_material) {
  // Profile (z, y) extruded along x: rotate the z-extrusion so its z axis becomes x. A profile that
  // is counter-clockwise in (z, y) seen from +x maps to counter-clockwise in (x', y) of extrude_z.
  const glm::mat4 saved = transform_;
  const glm::mat4 swap(glm::vec4(0, 0, -1, 0), glm::vec4(0, 1, 0, 0), glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 0, 1));
  // Multiplied on the right, so the axis swap happens before the caller's transform.
  transform_ = saved * swap;  // local (x, y, z) -> model (z, y, -x)
  std::vector<glm::vec2> mirrored;
  mirrored.reserve(pr.size());
  // Negating x cancels the swap's own minus: profile (2, 1) becomes (-2, 1) and ends at model z =
  // 2. The negation also reverses the direction of the outline, and walking it backwards restores
  // it.
  for (auto it = pr.rbegin(); it != pr.rend(); ++it) mirrored.push_back({-it->x, it->y});
  // local x = -profile z; local z runs along model x
  extrude_z(material, mirrored, x0, x1, smooth, 0.2f, cap_material);
  // add() reads transform_ for every vertex, so later pieces would come out turned without this.
  transform_ = saved;
}

// base is the centre of the bottom. Each segment has four vertices of its own, so u reaches 1 at
// the seam instead of jumping back to 0.
void MeshBuilder::cylinder_y(int material, glm::vec3 base, float r, float h, int seg, bool caps) {
  Primitive& p = prims_[material];
  p.material = material;
  for (int i = 0; i < seg; ++i) {
    const float a0 = glm::two_pi<float>() * i / seg, a1 = glm::two_pi<float>() * (i + 1) / seg;
    const glm::vec3 n0(std::cos(a0), 0, std::sin(a0)), n1(std::cos(a1), 0, std::sin(a1));
    const float u0 = static_cast<float>(i) / seg, u1 = static_cast<float>(i + 1) / seg;
    const auto i0 = add(p, base + n0 * r, n0, {u0, 0});
    const auto i1 = add(p, base + n1 * r, n1, {u1, 0});
    const auto i2 = add(p, base + n1 * r + glm::vec3(0, h, 0), n1, {u1, 1});
    const auto i3 = add(p, base + n0 * r + glm::vec3(0, h, 0), n0, {u0, 1});
    // The angle runs from +x towards +z, clockwise seen from above, so i0, i2, i1 is the order
    // that faces outward.
    p.indices.insert(p.indices.end(), {i0, i2, i1, i0, i3, i2});
  }
  if (caps) {
    // The caps add their own rim vertices with vertical normals, which keeps the rim sharp.
    disc_y(material, base + glm::vec3(0, h, 0), r, seg, true);
    disc_y(material, base, r, seg, false);
  }
}

void MeshBuilder::disc_y(int material, glm::vec3 c, float r, int seg, bool up) {
  Primitive& p = prims_[material];
  p.material = material;
  const glm::vec3 n = up ? glm::vec3(0, 1, 0) : glm::vec3(0, -1, 0);
  const auto centre = add(p, c, n, {0.5f, 0.5f});
  std::uint32_t first = 0;
  // Runs one past seg to repeat the first rim point, so the triangles need no wrap-around: 16
  // segments give 17 rim vertices and 16 triangles.
  for (int i = 0; i <= seg; ++i) {
    const float a = glm::two_pi<float>() * i / seg;
    const auto k = add(p, c + glm::vec3(std::cos(a), 0, std::sin(a)) * r, n,
                       {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    // The first rim vertex has no predecessor to form a triangle with.
    if (i == 0) {
      first = k;
      continue;
    }
    if (up)
      p.indices.insert(p.indices.end(), {centre, k, k - 1});
    else
      p.indices.insert(p.indices.end(), {centre, k - 1, k});
  }
  (void)first;
}

void MeshBuilder::sphere(int material, glm::vec3 c, glm::vec3 radii, int rings, int seg) {
  Primitive& p = prims_[material];
  p.material = material;
  // The primitive may already hold other pieces, so the grid's indices are offset by its size.
  const std::uint32_t first = static_cast<std::uint32_t>(p.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    const float phi = glm::pi<float>() * r / rings;
    for (int s = 0; s <= seg; ++s) {
      const float th = glm::two_pi<float>() * s / seg;
      const glm::vec3 d(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
      // Dividing by the radii gives the true normal of a stretched sphere, so no radius may be
      // zero.
      add(p, c + d * radii, glm::normalize(d / radii), {static_cast<float>(s) / seg, static_cast<float>(r) / rings});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < seg; ++s) {
      // Rows hold seg + 1 vertices, the last repeating the first position for the texture seam.
      // With seg 8, r 1 and s 2, a is first + 11 and b is first + 20. At the poles one triangle of
      // each pair has no area.
      const std::uint32_t a = first + r * (seg + 1) + s, b = a + seg + 1;
      p.indices.insert(p.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
}

// Returns a counter-clockwise outline from the bottom right, as extrude_z expects. A round corner
// gives steps + 1 points and a square one gives one: rb 0, rt 0.2 and 4 steps make 12. The two
// radii along a side should add up to less than its length, or the arcs meet or cross.
std::vector<glm::vec2> rounded_rect(float x0, float y0, float x1, float y1, float rb, float rt, int steps) {
  std::vector<glm::vec2> out;
  auto arc = [&](glm::vec2 c, float r, float a0) {
    if (r <= 0.0f) {
      out.push_back(c);
      return;
    }
    for (int i = 0; i <= steps; ++i) {
      const float a = a0 + glm::half_pi<float>() * i / steps;
      out.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * r);
    }
  };
  arc({x1 - rb, y0 + rb}, rb, -glm::half_pi<float>());  // bottom right
  arc({x1 - rt, y1 - rt}, rt, 0.0f);                     // top right
  arc({x0 + rt, y1 - rt}, rt, glm::half_pi<float>());    // top left
  arc({x0 + rb, y0 + rb}, rb, glm::pi<float>());         // bottom left
  return out;
}

}  // namespace models
