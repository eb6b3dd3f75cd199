// Batching small draws of one material into one.
#include "frontends/window/view/DrawBatcher.h"

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/scene/Scene.h"
#include "frontends/window/view/Meshes.h"

namespace window {

namespace {
// Bigger meshes cost more to move on the CPU than their draw does.
constexpr std::size_t kMaxMeshVertices = 400;
constexpr std::size_t kMaxBatchVertices = 65535;  // 16-bit indices
constexpr std::size_t kStride = 8;                // x y z, nx ny nz, u v
}  // namespace

DrawBatcher::~DrawBatcher() {
  if (vbo_) gl::DeleteBuffers(1, &vbo_);
  if (ibo_) gl::DeleteBuffers(1, &ibo_);
}

bool DrawBatcher::batchable(const DrawItem& d) const {
  return !d.backdrop && d.mesh->cpu && d.mesh->cpu->vertices.size() / kStride <= kMaxMeshVertices;
}

const std::vector<DrawBatcher::Run>& DrawBatcher::build(const std::vector<DrawItem>& items, bool opaque) {
  plan(items, opaque);
  if (!vertices_.empty()) {
    if (!vbo_) gl::GenBuffers(1, &vbo_);
    if (!ibo_) gl::GenBuffers(1, &ibo_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(), GL_STREAM_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint16_t)), indices_.data(),
                   GL_STREAM_DRAW);
  }
  return runs_;
}

const std::vector<DrawBatcher::Run>& DrawBatcher::plan(const std::vector<DrawItem>& items, bool opaque) {
  runs_.clear();
  open_.clear();
  used_ = 0;
  auto new_group = [&](const DrawItem& d) -> std::size_t {
    if (used_ == groups_.size()) groups_.emplace_back();
    Group& g = groups_[used_];
    g.first = &d;
    g.members.clear();
    g.vertices = 0;
    return used_++;
  };
  // Each run is first a group; groups of one are drawn as they are.
  std::vector<std::size_t>& order = order_;
  order.clear();
  for (const DrawItem& d : items) {
    const std::size_t n = d.mesh->cpu ? d.mesh->cpu->vertices.size() / kStride : 0;
    std::size_t g = SIZE_MAX;
    if (batchable(d)) {
      if (opaque) {
        if (auto it = open_.find(d.material); it != open_.end() && groups_[it->second].vertices + n <= kMaxBatchVertices)
          g = it->second;
      } else if (!order.empty()) {
        // See-through: only onto the run just before, so the blending order is kept.
        Group& last = groups_[order.back()];
        if (batchable(*last.first) && last.first->material == d.material && last.vertices + n <= kMaxBatchVertices)
          g = order.back();
      }
    }
    if (g == SIZE_MAX) {
      g = new_group(d);
      order.push_back(g);
      if (opaque && batchable(d)) open_[d.material] = g;
    }
    groups_[g].members.push_back(&d);
    groups_[g].vertices += n;
  }

  vertices_.clear();
  indices_.clear();
  for (std::size_t gi : order) {
    const Group& g = groups_[gi];
    Run run{g.first};
    if (g.members.size() > 1) {
      run.batched = true;
      run.vertex_offset = static_cast<GLintptr>(vertices_.size() * sizeof(float));
      run.index_offset = static_cast<GLintptr>(indices_.size() * sizeof(std::uint16_t));
      std::size_t base = 0;
      for (const DrawItem* d : g.members) {
        const MeshData& m = *d->mesh->cpu;
        const glm::mat3 normal = glm::inverseTranspose(glm::mat3(d->model));
        const glm::vec2 tiling = d->tiling.x > 0.0f ? d->tiling : d->material->tiling;
        for (std::size_t v = 0; v + kStride <= m.vertices.size(); v += kStride) {
          const float* s = &m.vertices[v];
          const glm::vec4 p = d->model * glm::vec4(s[0], s[1], s[2], 1.0f);
          const glm::vec3 n = normal * glm::vec3(s[3], s[4], s[5]);
          // The texture's tiling and this item's offset are made here, as the shader would.
          vertices_.insert(vertices_.end(), {p.x, p.y, p.z, n.x, n.y, n.z, s[6] * tiling.x + d->offset.x,
                                             s[7] * tiling.y + d->offset.y});
        }
        // A mirrored item's faces are turned back, as its own draw's front face would.
        for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
          const auto a = static_cast<std::uint16_t>(base + m.indices[i]);
          const auto b = static_cast<std::uint16_t>(base + m.indices[i + 1]);
          const auto c = static_cast<std::uint16_t>(base + m.indices[i + 2]);
          indices_.insert(indices_.end(), {a, d->mirrored ? c : b, d->mirrored ? b : c});
        }
        base += m.vertices.size() / kStride;
      }
      run.index_count = static_cast<GLsizei>(indices_.size() - static_cast<std::size_t>(run.index_offset) / sizeof(std::uint16_t));
    }
    runs_.push_back(run);
  }
  return runs_;
}

}  // namespace window
