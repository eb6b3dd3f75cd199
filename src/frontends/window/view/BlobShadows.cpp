// Placing the soft patches under the vehicles.
#include "frontends/window/view/BlobShadows.h"

#include <algorithm>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"

namespace window {

namespace {

const char* kTexture = "busline_vehicle_shadow";

// Just above the ground: at the depth buffer's precision, clear of it for hundreds of metres, so it
// neither flickers against the ground nor is cut by a slope's own triangles under the wheels.
constexpr float kLift = 0.04f;

// A rounded rectangle, darkest in the middle and fading well before its edge, so it has no outline.
void make_texture(TextureCache& textures) {
  constexpr int kSize = 64;
  std::vector<std::uint8_t> rgba(kSize * kSize * 4, 255);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
      const float r = u * u * u * u + v * v * v * v;
      const float t = std::clamp(r, 0.0f, 1.0f);
      const float a = 1.0f - t * t * (3.0f - 2.0f * t);
      rgba[static_cast<std::size_t>(y * kSize + x) * 4 + 3] = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
    }
  textures.add(kTexture, kSize, kSize, rgba.data());
}

}  // namespace

bool BlobShadows::footprint(const engine::GameObject& vehicle, glm::mat4& out) {
  bool found = false;
  engine::for_each_solid_box(vehicle, [&](const engine::BoxCollider& box) {
    if (found) return;  // the first, the body's main box
    found = true;
    // A little wider than the body so the patch shows around it from above.
    const glm::vec3 size(box.size.x * 1.4f, 1.0f, box.size.z * 1.15f);
    out = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(box.center.x, kLift, box.center.z)), size);
  });
  return found;
}

void BlobShadows::add(const engine::GameObject& vehicle, const glm::mat4& world, float darkness, glm::vec3 eye,
                      glm::vec2 fog, const Frustum& frustum, const GpuMesh* plane, std::vector<DrawItem>& out) {
  glm::mat4 local;
  if (!footprint(vehicle, local)) return;
  const glm::mat4 model = world * local;
  const glm::vec3 centre(model[3]);
  const float radius = 0.5f * (glm::length(glm::vec3(model[0])) + glm::length(glm::vec3(model[2])));
  if (!frustum.sees(centre, radius)) return;
  // As far as the fog hides the ground, it hides the patch: the world's shader fogs the patch's
  // black as it fogs the ground beneath, so one material serves every patch (they are drawn as one).
  const float f = std::clamp((glm::distance(centre, eye) - fog.x) / std::max(fog.y - fog.x, 1.0f), 0.0f, 1.0f);
  if (f >= 1.0f) return;
  if (!made_) {
    make_texture(textures_);
    material_.texture = kTexture;
    material_.unlit = true;
    made_ = true;
  }
  material_.color = {0.0f, 0.0f, 0.0f, darkness};
  const glm::vec3 to = centre - eye;
  DrawItem item{model, plane, &material_, glm::vec2(0.0f), glm::dot(to, to), glm::determinant(glm::mat3(model)) < 0.0f, false};
  item.ground_patch = true;
  out.push_back(item);
}

}  // namespace window
