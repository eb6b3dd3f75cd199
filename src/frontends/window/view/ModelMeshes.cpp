// Uploading models, decoding their images, and posing skinned figures for the 3D view.
#include "frontends/window/view/ModelMeshes.h"

#include <algorithm>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/render/Model.h"
#include "engine/render/Render.h"
#include "frontends/window/gl/TextureCache.h"

namespace window {

namespace {

// Puts engine models into GL buffers and lists what to draw for a renderer. The first call of
// `parts` for a model goes through `upload`, whose vertex and index buffers are kept until this
// object goes; later calls find them by the model's address. Rigid primitives are drawn from those
// buffers with their node's matrix, while skinned ones are posed on the CPU into buffers kept per
// scene object. `end_frame` has to follow the frame's draws, as it frees the posed buffers that
// went unused.
GpuMesh make_mesh(const std::vector<float>& vertices, const std::vector<std::uint16_t>& indices, bool dynamic) {
  GpuMesh m;
  gl::GenBuffers(1, &m.vbo);
  gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  if (!indices.empty()) {
    gl::GenBuffers(1, &m.ibo);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                   indices.data(), GL_STATIC_DRAW);
  }
  m.count = static_cast<GLsizei>(indices.size());
  return m;
}

// Leaves the index buffer alone: a posed mesh borrows that of its uploaded primitive, and deleting
// it here would take it from every figure of the model.
void free_vbo(GpuMesh& m) {
  if (m.vbo) gl::DeleteBuffers(1, &m.vbo);
  m.vbo = 0;
}

}  // namespace

ModelMeshes::~ModelMeshes() {
  for (auto& [model, up] : uploaded_)
    for (auto& p : up.primitives) {
      free_vbo(p.mesh);
      if (p.mesh.ibo) gl::DeleteBuffers(1, &p.mesh.ibo);
    }
  for (auto& [id, posed] : posed_)
    for (auto& m : posed.meshes) free_vbo(m);
}

void ModelMeshes::bounds(const engine::Model& m, glm::vec3& centre, float& radius) {
  centre = (m.bounds_min + m.bounds_max) * 0.5f;
  // Half the box's diagonal, so the sphere holds every corner: a box of 2 x 4 x 4 has a diagonal
  // of 6 and a radius of 3.
  radius = glm::length(m.bounds_max - m.bounds_min) * 0.5f;
}

// The reference stays good when more models are added, since an unordered_map does not move its
// elements; the pointers in `parts_` rely on that.
const ModelMeshes::Uploaded& ModelMeshes::upload(const std::shared_ptr<const engine::Model>& model) {
  const engine::Model& m = *model;
  if (auto it = uploaded_.find(&m); it != uploaded_.end()) return it->second;
  Uploaded up;
  up.keep = model;
  // Images decoded once per model; a picture that cannot be decoded draws white, with one warning.
  std::vector<std::string> image_names(m.images.size());
  for (std::size_t i = 0; i < m.images.size(); ++i) {
    const auto& img = m.images[i];
    const std::string name = "model:" + std::to_string(reinterpret_cast<std::uintptr_t>(&m)) + "#" + std::to_string(i);
    if (!textures_.add_encoded(name, img.encoded.data(), img.encoded.size())) {
      std::fprintf(stderr, "busline: a model image (%s) cannot be decoded; drawn white\n", img.name.c_str());
      continue;
    }
    image_names[i] = name;
  }
  std::vector<float> vertices;
  std::vector<std::uint16_t> indices;
  // Goes by node, not by mesh: a mesh that two nodes use is uploaded once for each, so every
  // primitive has one node to place it.
  for (std::size_t n = 0; n < m.nodes.size(); ++n) {
    const int mesh = m.nodes[n].mesh;
    if (mesh < 0) continue;
    for (std::size_t k = 0; k < m.meshes[mesh].primitives.size(); ++k) {
      const auto& prim = m.meshes[mesh].primitives[k];
      // Indices are cut to 16 bits below, where 65536 would become 0, so a larger part is left out
      // and the rest of the model still drawn.
      if (prim.positions.size() > 65535) {
        std::fprintf(stderr, "busline: a model part of %zu vertices is too large to draw\n", prim.positions.size());
        continue;
      }
      vertices.clear();
      indices.clear();
      for (std::size_t v = 0; v < prim.positions.size(); ++v) {
        const glm::vec3 p = prim.positions[v];
        const glm::vec3 nrm = v < prim.normals.size() ? prim.normals[v] : glm::vec3(0, 1, 0);
        const glm::vec2 uv = v < prim.uvs.size() ? prim.uvs[v] : glm::vec2(0);
        vertices.insert(vertices.end(), {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, uv.x, uv.y});
      }
      for (auto i : prim.indices) indices.push_back(static_cast<std::uint16_t>(i));
      Primitive out;
      out.node = static_cast<int>(n);
      out.primitive = k;
      out.skinned = m.nodes[n].skin >= 0 && !prim.joints.empty();
      out.mesh = make_mesh(vertices, indices, false);
      // `first_vertex` is taken before the copy is added and counts vertices, not floats: after a
      // skinned primitive of 100 vertices the next starts at 800 / 8 = 100.
      if (out.skinned) {
        out.first_vertex = up.rest.size() / 8;
        out.vertices = prim.positions.size();
        up.rest.insert(up.rest.end(), vertices.begin(), vertices.end());
      }
      if (prim.material >= 0) {
        const auto& mm = m.materials[prim.material];
        out.material.name = mm.name;
        out.material.color = mm.color;
        out.material.unlit = mm.unlit;
        if (mm.image >= 0) out.material.texture = image_names[mm.image];
        // A blended material that is fully opaque still sorts as see-through, like glass should.
        if (mm.blend && out.material.color.a >= 0.999f) out.material.color.a = 0.99f;
      }
      up.primitives.push_back(std::move(out));
    }
  }
  return uploaded_.emplace(&m, std::move(up)).first->second;
}

const std::vector<ModelMeshes::Part>& ModelMeshes::parts(const engine::Renderer& r,
                                                         const std::shared_ptr<const engine::Model>* instead) {
  parts_.clear();
  const std::shared_ptr<const engine::Model>& source_model = instead ? *instead : r.model.model;
  const engine::Model* m = source_model.get();
  if (!m) return parts_;
  const Uploaded& up = upload(source_model);
  const engine::ModelAnimator* anim = r.animator();
  const int clip = anim ? anim->clip_index() : -1;
  m->pose(clip, anim ? anim->time() : 0.0f, anim ? anim->loop : false, world_);
  Posed* posed = nullptr;
  std::size_t skinned_index = 0;
  for (const Primitive& p : up.primitives) {
    if (!p.skinned) {
      parts_.push_back({&p.mesh, &p.material, world_[p.node]});
      continue;
    }
    if (!posed) {
      // Kept by object, not by model, so two figures of one model can hold different poses.
      posed = &posed_[r.object().id()];
      posed->used = true;
      // Room for every skinned primitive at once: the parts keep pointers into this vector.
      posed->meshes.reserve(static_cast<std::size_t>(
          std::count_if(up.primitives.begin(), up.primitives.end(), [](const Primitive& q) { return q.skinned; })));
      m->joint_matrices(m->nodes[p.node].skin, world_, joints_);
    }
    // Every vertex follows its joints' pose; the skinned node's own transform is not applied (glTF's rule).
    const engine::ModelPrimitive* source = &m->meshes[m->nodes[p.node].mesh].primitives[p.primitive];
    // Starts from the rest pose every time, not from the last posed result, which would add one
    // pose on another.
    scratch_.assign(up.rest.begin() + static_cast<std::ptrdiff_t>(p.first_vertex * 8),
                    up.rest.begin() + static_cast<std::ptrdiff_t>((p.first_vertex + p.vertices) * 8));
    for (std::size_t v = 0; v < p.vertices; ++v) {
      // A weighted sum of up to four joints: one at rest with 0.75 and one raised by 0.4 with 0.25
      // lift the vertex by 0.1. Weights are not evened out here, so they must add up to 1 or the
      // vertex shifts towards or away from the model's origin. A joint number beyond the matrices
      // adds nothing.
      glm::mat4 skin(0.0f);
      for (int k = 0; k < 4; ++k) {
        const float w = source->weights[v][k];
        if (w > 0.0f && source->joints[v][k] < joints_.size()) skin += joints_[source->joints[v][k]] * w;
      }
      float* f = scratch_.data() + v * 8;
      const glm::vec4 pos = skin * glm::vec4(f[0], f[1], f[2], 1.0f);
      // The 3x3 part leaves out the joints' shift, which a direction must not take; the vertex
      // shader brings the length back to 1.
      const glm::vec3 nrm = glm::mat3(skin) * glm::vec3(f[3], f[4], f[5]);
      f[0] = pos.x;
      f[1] = pos.y;
      f[2] = pos.z;
      f[3] = nrm.x;
      f[4] = nrm.y;
      f[5] = nrm.z;
    }
    if (posed->meshes.size() <= skinned_index) posed->meshes.push_back(make_mesh(scratch_, {}, true));
    GpuMesh& g = posed->meshes[skinned_index++];
    gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(),
                   GL_STREAM_DRAW);
    g.ibo = p.mesh.ibo;
    g.count = p.mesh.count;
    parts_.push_back({&g, &p.material, glm::mat4(1.0f)});
  }
  return parts_;
}

// `parts` sets `used` and this clears it, so buffers last only while each frame asks for their
// figure. One that is culled, and casts no shadow either, loses them and gets new ones when it
// returns.
void ModelMeshes::end_frame() {
  for (auto it = posed_.begin(); it != posed_.end();) {
    if (!it->second.used) {
      for (auto& g : it->second.meshes) free_vbo(g);
      it = posed_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace window
