// Builds low-poly meshes from boxes, extruded profiles, cylinders and spheres, one primitive per
// material, with an optional joint per part for skinned figures.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <cstdint>
#include <map>
#include <vector>

namespace models {

struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
  std::uint16_t joint = 0;  // the one joint a vertex follows (weight 1), for skinned meshes
};

struct Primitive {
  int material = 0;
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
};

class MeshBuilder {
 public:
  // Every part added from now on is placed by this transform (model space).
  void set_transform(const glm::mat4& m) { transform_ = m; }
  void set_joint(std::uint16_t j) { joint_ = j; }

  // A quad a-b-c-d, counter-clockwise seen from outside; uv spans `uv0` to `uv1`.
  void quad(int material, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec2 uv0 = {0, 0},
            glm::vec2 uv1 = {1, 1});
  // An axis-aligned box around `center`. With `uv_scale` > 0 the uvs follow metres times that scale.
  void box(int material, glm::vec3 center, glm::vec3 size, float uv_scale = 0.0f);
  // A convex profile in the x-y plane (counter-clockwise), extruded along z from z0 to z1, with
  // smooth side normals where `smooth` and flat caps. uv: u along z (metres * uv_scale), v along the outline.
  void extrude_z(int material, const std::vector<glm::vec2>& profile, float z0, float z1, bool smooth,
                 float uv_scale = 0.2f, int cap_material = -1);
  // The same with the profile in the z-y plane, extruded along x (a car's side silhouette).
  void extrude_x(int material, const std::vector<glm::vec2>& profile, float x0, float x1, bool smooth,
                 int cap_material = -1);
  // A cylinder along y from y0 to y1.
  void cylinder_y(int material, glm::vec3 base, float radius, float height, int segments, bool caps = true);
  // A ring (disc with a hole) facing +y or -y at height y.
  void disc_y(int material, glm::vec3 center, float radius, int segments, bool up);
  void sphere(int material, glm::vec3 center, glm::vec3 radii, int rings, int segments);

  const std::map<int, Primitive>& primitives() const { return prims_; }
  bool empty() const { return prims_.empty(); }

 private:
  std::uint32_t add(Primitive& p, glm::vec3 pos, glm::vec3 n, glm::vec2 uv);
  glm::mat4 transform_{1.0f};
  std::uint16_t joint_ = 0;
  std::map<int, Primitive> prims_;
};

// A rectangle with rounded corners in a plane, counter-clockwise, `steps` segments a corner.
std::vector<glm::vec2> rounded_rect(float x0, float y0, float x1, float y1, float r_bottom, float r_top, int steps);

}  // namespace models
