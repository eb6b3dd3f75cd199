// Many small things of one material drawn as one: a software rasteriser pays some 10 us for each
// draw, whatever its size, and a level is mostly small boxes (window bands, kerbs, poles, flakes).
// Their corners are moved into the world on the CPU, into one buffer a frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "frontends/window/view/DrawOrder.h"
#include "frontends/window/gl/Gl.h"

namespace engine {
struct Material;
}

namespace window {

class DrawBatcher {
 public:
  // One draw: a single item as it is, or several items' triangles already in the world.
  struct Run {
    const DrawItem* item;  // the single item, or the batch's first (for its material)
    bool batched = false;
    GLintptr vertex_offset = 0, index_offset = 0;  // into buffers(), in bytes
    GLsizei index_count = 0;
  };

  DrawBatcher() = default;
  ~DrawBatcher();
  DrawBatcher(const DrawBatcher&) = delete;
  DrawBatcher& operator=(const DrawBatcher&) = delete;

  // Opaque items of one material are drawn together where the first (nearest) of them came, so the
  // near-to-far order mostly holds; see-through ones only with those next to them in the order, so
  // each still blends over what it did. Backdrops, big meshes and meshes with no CPU copy stay
  // single. Uploads the batches' vertices; valid until the next call.
  const std::vector<Run>& build(const std::vector<DrawItem>& items, bool opaque);
  // build() without the upload: the runs, and the batches' vertices (x y z, nx ny nz, u v) and indices.
  const std::vector<Run>& plan(const std::vector<DrawItem>& items, bool opaque);
  const std::vector<float>& vertices() const { return vertices_; }
  const std::vector<std::uint16_t>& indices() const { return indices_; }
  GLuint vertex_buffer() const { return vbo_; }
  GLuint index_buffer() const { return ibo_; }

 private:
  bool batchable(const DrawItem& d) const;

  struct Group {
    const DrawItem* first;
    std::vector<const DrawItem*> members;
    std::size_t vertices = 0;
  };
  std::vector<Group> groups_;
  std::size_t used_ = 0;  // of groups_, reused across frames
  std::unordered_map<const engine::Material*, std::size_t> open_;  // the opaque group taking a material
  std::vector<std::size_t> order_;  // of groups_, as drawn
  std::vector<Run> runs_;
  std::vector<float> vertices_;
  std::vector<std::uint16_t> indices_;
  GLuint vbo_ = 0, ibo_ = 0;
};

}  // namespace window
