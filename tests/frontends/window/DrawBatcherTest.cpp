// Small draws of one material batched into one: which go together, in which order, and their
// corners in the world.
#include "frontends/window/view/DrawBatcher.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "engine/scene/Scene.h"
#include "frontends/window/view/Meshes.h"

namespace {

using window::DrawBatcher;
using window::DrawItem;
using window::GpuMesh;

struct Fixture {
  GpuMesh box, big, bare;  // bare: no CPU copy, as a model's part
  engine::Material a, b;
  Fixture() {
    box.cpu = std::make_shared<window::MeshData>(window::make_box());
    box.count = static_cast<GLsizei>(box.cpu->indices.size());
    big.cpu = std::make_shared<window::MeshData>(window::make_sphere(40));
    b.tiling = {2.0f, 3.0f};
  }
  DrawItem at(const GpuMesh& mesh, const engine::Material& m, glm::vec3 where, bool backdrop = false,
              bool mirrored = false) const {
    glm::mat4 model = glm::translate(glm::mat4(1.0f), where);
    if (mirrored) model = glm::scale(model, glm::vec3(-1.0f, 1.0f, 1.0f));
    return DrawItem{model, &mesh, &m, glm::vec2(0.5f, 0.25f), glm::dot(where, where), mirrored, backdrop};
  }
};

// Which item each run starts with, and whether it is a batch.
std::vector<std::pair<int, bool>> shape(const std::vector<DrawBatcher::Run>& runs, const std::vector<DrawItem>& items) {
  std::vector<std::pair<int, bool>> out;
  for (const auto& r : runs) out.push_back({static_cast<int>(r.item - items.data()), r.batched});
  return out;
}

TEST(DrawBatcherTest, OpaqueGroupsByMaterialWhereTheFirstCameSeeThroughOnlyNeighbours) {
  Fixture f;
  DrawBatcher batcher;
  const std::vector<DrawItem> opaque = {
      f.at(f.box, f.a, {0, 0, 1}), f.at(f.box, f.b, {0, 0, 2}), f.at(f.box, f.a, {0, 0, 3}),
      f.at(f.bare, f.a, {0, 0, 4}),       // no CPU copy: alone
      f.at(f.big, f.b, {0, 0, 5}),        // too big to move on the CPU: alone
      f.at(f.box, f.b, {0, 0, 6}),
      f.at(f.box, f.a, {0, 0, 7}, true),  // a backdrop stays last and alone
  };
  EXPECT_EQ(shape(batcher.plan(opaque, true), opaque),
            (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {3, false}, {4, false}, {6, false}}));
  // The first batch holds items 0 and 2: two boxes' indices.
  EXPECT_EQ(batcher.plan(opaque, true)[0].index_count, 2 * f.box.count);

  const std::vector<DrawItem> seen_through = {f.at(f.box, f.a, {0, 0, 9}), f.at(f.box, f.a, {0, 0, 8}),
                                              f.at(f.box, f.b, {0, 0, 7}), f.at(f.box, f.a, {0, 0, 6})};
  EXPECT_EQ(shape(batcher.plan(seen_through, false), seen_through),
            (std::vector<std::pair<int, bool>>{{0, true}, {2, false}, {3, false}}));
}

TEST(DrawBatcherTest, BatchedCornersAreInTheWorldWithTheirTextureAndMirroredFacesTurned) {
  Fixture f;
  DrawBatcher batcher;
  const std::vector<DrawItem> items = {f.at(f.box, f.b, {10, 0, 0}), f.at(f.box, f.b, {0, 5, 0}, false, true)};
  const auto& runs = batcher.plan(items, true);
  ASSERT_EQ(runs.size(), 1u);
  const window::MeshData& box = *f.box.cpu;
  const std::vector<float>& v = batcher.vertices();
  ASSERT_EQ(v.size(), 2 * box.vertices.size());
  const std::size_t second = box.vertices.size();
  for (std::size_t i = 0; i < box.vertices.size(); i += 8) {
    EXPECT_FLOAT_EQ(v[i], box.vertices[i] + 10.0f);
    EXPECT_FLOAT_EQ(v[i + 6], box.vertices[i + 6] * 2.0f + 0.5f);  // tiling, then the offset
    EXPECT_FLOAT_EQ(v[i + 7], box.vertices[i + 7] * 3.0f + 0.25f);
    EXPECT_FLOAT_EQ(v[second + i], -box.vertices[i]);  // mirrored in x
    EXPECT_FLOAT_EQ(v[second + i + 3], -box.vertices[i + 3]);
    EXPECT_FLOAT_EQ(v[second + i + 1], box.vertices[i + 1] + 5.0f);
  }
  const std::vector<std::uint16_t>& ix = batcher.indices();
  const std::size_t n = box.indices.size();
  const auto base = static_cast<std::uint16_t>(box.vertices.size() / 8);
  for (std::size_t i = 0; i < n; i += 3) {
    EXPECT_EQ(ix[i + 1], box.indices[i + 1]);
    EXPECT_EQ(ix[n + i], box.indices[i] + base);
    EXPECT_EQ(ix[n + i + 1], box.indices[i + 2] + base);  // the winding turned back
    EXPECT_EQ(ix[n + i + 2], box.indices[i + 1] + base);
  }
}

}  // namespace
