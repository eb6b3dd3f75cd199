// Reading .glb models with tinygltf, checking every index and byte range, since a model file is
// outside input like any scene file.
#include "engine/render/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/matrix_decompose.hpp>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_JSON
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/RegularFile.h"
// The library's own code is not held to our warning flags.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// Turns a glTF binary into a checked Model, works out poses from it, and caches loaded models by
// name. Model::load() parses with tinygltf, then copies images, materials, meshes, nodes, skins
// and animations in that order, because later parts are checked against earlier ones; vertex,
// matrix and key data pass through Reader, and damage found ends in a ModelError. Nodes are
// renumbered with parents first, which lets pose() build the matrices in one forward pass, and
// joint_matrices() then takes pose()'s output. ModelLibrary guards its root folder and its map
// with one mutex, and set_root() has to come before get() for names to resolve under the data
// folder.
constexpr std::uintmax_t kMaxModelBytes = 64u << 20;  // one .glb file
// The limit is 1,048,576 vertices summed over the whole model. read() allows four times that many
// elements in one accessor, since an index list can be longer than the vertex list it points into.
constexpr std::size_t kMaxVertices = 1u << 20;    // a model far larger than ours is a damaged file

// The files a model names (external buffers and images), read as the model itself is: regular
// files only, so a FIFO named inside a model cannot hang the load.
bool read_named_file(std::vector<unsigned char>* out, std::string* err, const std::string& path, void*) {
  std::string error;
  const std::optional<std::string> bytes = read_regular_file(path, kMaxModelBytes, error);
  if (!bytes) {
    if (err) *err += path + ": " + error + "\n";
    return false;
  }
  out->assign(bytes->begin(), bytes->end());
  return true;
}

// Whether a file a model names is there, without opening it (the library's own check opens it,
// which waits forever on a FIFO).
bool named_file_exists(const std::string& path, void*) {
  // The error_code form reports a failed lookup as false instead of throwing into the library.
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Keeps an image's bytes as stored; decoding waits for the window front end.
bool keep_encoded(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                  int size, void*) {
  image->as_is = true;
  image->image.assign(bytes, bytes + size);
  return true;
}

// Holds a reference to the parsed model, not a copy, so it must not outlive it; load() keeps both
// as locals. Its methods report errors by throwing through fail(), so a caller that gets a result
// back needs no error check.
class Reader {
 public:
  Reader(const tinygltf::Model& m, std::string file) : m_(m), file_(std::move(file)) {}

  [[noreturn]] void fail(const std::string& what) const { throw ModelError(file_ + ": " + what); }

  // The accessor's elements as floats (normalised integers scaled to 0..1), `comps` per element.
  std::vector<float> floats(int index, int comps, const char* what) const {
    std::vector<float> out;
    read(index, comps, what, [&](const unsigned char* p, int ctype, bool normalized) {
      for (int c = 0; c < comps; ++c) out.push_back(component(p, ctype, c, normalized));
    });
    return out;
  }
  // Integers pass through component()'s float, which holds whole numbers exactly up to 2^24, well
  // above the 2^20 vertex limit. Floats are refused here because component() itself would accept
  // them.
  std::vector<std::uint32_t> uints(int index, int comps, const char* what) const {
    std::vector<std::uint32_t> out;
    read(index, comps, what, [&](const unsigned char* p, int ctype, bool) {
      for (int c = 0; c < comps; ++c) {
        if (ctype == TINYGLTF_COMPONENT_TYPE_FLOAT) fail(std::string(what) + " must be integers");
        out.push_back(static_cast<std::uint32_t>(component(p, ctype, c, false)));
      }
    });
    return out;
  }
  // Gives the declared element count without reading data, so load() can compare attribute counts
  // before it unpacks them.
  std::size_t count(int index) const { return accessor(index, "accessor").count; }

 private:
  const tinygltf::Accessor& accessor(int index, const char* what) const {
    if (index < 0 || index >= static_cast<int>(m_.accessors.size())) fail(std::string(what) + ": no such accessor");
    return m_.accessors[index];
  }

  // Bytes per component, with 0 meaning an unknown type, which read() refuses. Signed bytes and
  // shorts get a size here but are refused by component() once an element is read.
  static int size_of(int ctype) {
    switch (ctype) {
      case TINYGLTF_COMPONENT_TYPE_BYTE:
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
      case TINYGLTF_COMPONENT_TYPE_SHORT:
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
      default: return 0;
    }
  }

  // Reads component `c` of the element at `p`. memcpy is used for the wider types because a file
  // offset need not suit their alignment. Scaling applies to unsigned bytes and shorts only: a
  // normalised byte 51 becomes 51 / 255 = 0.2, and without the flag it stays 51.
  float component(const unsigned char* p, int ctype, int c, bool normalized) const {
    switch (ctype) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float v;
        std::memcpy(&v, p + 4 * c, 4);
        if (!std::isfinite(v)) fail("a number is not finite");
        return v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[c] / 255.0f : p[c];
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return normalized ? v / 65535.0f : v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        std::uint32_t v;
        std::memcpy(&v, p + 4 * c, 4);
        return static_cast<float>(v);
      }
      default: fail("unsupported component type");
    }
  }

  // Walks an accessor and hands `each` a pointer to every element, with its component type and
  // normalised flag. All checks come before the first call, so the callbacks can read `comps`
  // components without checking ranges themselves. An accessor with no elements calls nothing.
  template <class F>
  void read(int index, int comps, const char* what, F&& each) const {
    const auto& a = accessor(index, what);
    const int ncomp = tinygltf::GetNumComponentsInType(a.type);
    if (ncomp != comps) fail(std::string(what) + ": expected " + std::to_string(comps) + " components");
    const int csize = size_of(a.componentType);
    if (csize == 0) fail(std::string(what) + ": unsupported component type");
    if (a.sparse.isSparse) fail(std::string(what) + ": sparse accessors are not supported");
    if (a.count > kMaxVertices * 4) fail(std::string(what) + ": too many elements");
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m_.bufferViews.size()))
      fail(std::string(what) + ": no such buffer view");
    const auto& v = m_.bufferViews[a.bufferView];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(m_.buffers.size())) fail(std::string(what) + ": no such buffer");
    const auto& buf = m_.buffers[v.buffer].data;
    const std::size_t elem = static_cast<std::size_t>(csize) * comps;
    // A stride of 0 means the elements are packed tightly. With interleaved data the stride is
    // larger than the element, and a shorter one would make elements overlap.
    const std::size_t stride = v.byteStride ? v.byteStride : elem;
    if (stride < elem) fail(std::string(what) + ": stride shorter than an element");
    const std::size_t start = v.byteOffset + a.byteOffset;
    // The offset is compared first, so the unsigned subtraction after it cannot wrap below zero.
    // The accessor check below uses the same order.
    if (v.byteOffset > buf.size() || v.byteLength > buf.size() - v.byteOffset)
      fail(std::string(what) + ": buffer view beyond its buffer");
    // The last element needs only its own bytes, not a full stride: 3 elements of 12 bytes at
    // stride 16 need 2 * 16 + 12 = 44 bytes, not 48. The test for count > 0 keeps count - 1 from
    // wrapping.
    if (a.count > 0 && (a.byteOffset > v.byteLength || (a.count - 1) * stride + elem > v.byteLength - a.byteOffset))
      fail(std::string(what) + ": accessor beyond its buffer view");
    for (std::size_t i = 0; i < a.count; ++i) each(buf.data() + start + i * stride, a.componentType, a.normalized);
  }

  const tinygltf::Model& m_;
  std::string file_;
};

// Fewer than three numbers gives the whole fallback; exactly three take only w from it, so {0.5,
// 0.2, 0.1} with a white fallback becomes (0.5, 0.2, 0.1, 1).
glm::vec4 vec4_of(const std::vector<double>& v, glm::vec4 fallback) {
  if (v.size() < 3) return fallback;
  return {v[0], v[1], v[2], v.size() > 3 ? v[3] : fallback.w};
}

}  // namespace

std::shared_ptr<const Model> Model::load(const std::filesystem::path& path) {
  const std::string file = path.string();
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(keep_encoded, nullptr);
  // Both file callbacks replace the library's own, so a file named inside the model goes through
  // the same size limit and regular-file rule as the model.
  loader.SetFsCallbacks({&named_file_exists, &tinygltf::ExpandFilePath, &read_named_file, &tinygltf::WriteWholeFile, nullptr});
  tinygltf::Model g;
  std::string err, warn;
  bool ok = false;
  // Read here rather than by the library, so a FIFO or a directory named as a model is refused at once.
  std::string read_error;
  const std::optional<std::string> bytes = read_regular_file(path, kMaxModelBytes, read_error);
  if (!bytes) throw ModelError(file + ": " + read_error);
  try {
    // The parent folder is passed as the base against which relative names inside the model are
    // resolved.
    ok = loader.LoadBinaryFromMemory(&g, &err, &warn, reinterpret_cast<const unsigned char*>(bytes->data()),
                                     static_cast<unsigned int>(bytes->size()), path.parent_path().string());
  } catch (const std::exception& e) {
    throw ModelError(file + ": " + e.what());
  }
  if (!ok) {
    // The parser can fail without a message, so a general one is put in; otherwise the error would
    // end after the file name.
    if (err.empty()) err = "not a glTF binary";
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    throw ModelError(file + ": " + err);
  }
  Reader r(g, file);
  auto model = std::make_shared<Model>();

  // Images keep their order from the file, because materials refer to them by that index.
  for (const auto& img : g.images)
    model->images.push_back({img.name, img.mimeType, img.image});
  for (const auto& mat : g.materials) {
    ModelMaterial m;
    m.name = mat.name;
    m.color = vec4_of(mat.pbrMetallicRoughness.baseColorFactor, glm::vec4(1.0f));
    const int tex = mat.pbrMetallicRoughness.baseColorTexture.index;
    // A material names a texture and the texture names an image; both steps are checked and only
    // the image index is kept. A negative texture index means no texture and leaves `image` at -1.
    if (tex >= 0) {
      if (tex >= static_cast<int>(g.textures.size())) r.fail("material " + mat.name + ": no such texture");
      const int src = g.textures[tex].source;
      if (src < 0 || src >= static_cast<int>(g.images.size())) r.fail("material " + mat.name + ": no such image");
      m.image = src;
    }
    m.unlit = mat.extensions.count("KHR_materials_unlit") > 0;
    m.blend = mat.alphaMode == "BLEND";
    model->materials.push_back(m);
  }

  bool have_bounds = false;
  // Counts across all meshes, so many small primitives cannot add up past the limit. A mesh used
  // by several nodes counts once.
  std::size_t vertices = 0;
  for (const auto& mesh : g.meshes) {
    ModelMesh mm{mesh.name, {}};
    for (const auto& prim : mesh.primitives) {
      if (prim.mode != TINYGLTF_MODE_TRIANGLES) r.fail("mesh " + mesh.name + ": only triangles are supported");
      // Gives the accessor index of a named attribute, or -1 when the primitive lacks it, which is
      // how optional attributes are told apart below.
      auto attr = [&](const char* name) {
        auto it = prim.attributes.find(name);
        return it == prim.attributes.end() ? -1 : it->second;
      };
      ModelPrimitive p;
      const int pos = attr("POSITION");
      if (pos < 0) r.fail("mesh " + mesh.name + ": a primitive without positions");
      const auto xyz = r.floats(pos, 3, "POSITION");
      const std::size_t n = xyz.size() / 3;
      vertices += n;
      if (vertices > kMaxVertices) r.fail("too many vertices");
      for (std::size_t i = 0; i < n; ++i) p.positions.emplace_back(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
      if (const int a = attr("NORMAL"); a >= 0) {
        // The loop below indexes the normals by vertex number, so a shorter list would be read
        // past its end. The other attributes are checked for the same reason.
        if (r.count(a) != n) r.fail("mesh " + mesh.name + ": NORMAL count differs from POSITION");
        const auto f = r.floats(a, 3, "NORMAL");
        for (std::size_t i = 0; i < n; ++i) p.normals.emplace_back(f[3 * i], f[3 * i + 1], f[3 * i + 2]);
      }
      if (const int a = attr("TEXCOORD_0"); a >= 0) {
        if (r.count(a) != n) r.fail("mesh " + mesh.name + ": TEXCOORD_0 count differs from POSITION");
        const auto f = r.floats(a, 2, "TEXCOORD_0");
        for (std::size_t i = 0; i < n; ++i) p.uvs.emplace_back(f[2 * i], f[2 * i + 1]);
      }
      const int ja = attr("JOINTS_0"), wa = attr("WEIGHTS_0");
      // True when exactly one of the two is present, as joints without weights, or weights without
      // joints, cannot skin a vertex.
      if ((ja >= 0) != (wa >= 0)) r.fail("mesh " + mesh.name + ": JOINTS_0 and WEIGHTS_0 come together");
      if (ja >= 0) {
        if (r.count(ja) != n || r.count(wa) != n) r.fail("mesh " + mesh.name + ": skin attribute counts differ");
        const auto j = r.uints(ja, 4, "JOINTS_0");
        const auto w = r.floats(wa, 4, "WEIGHTS_0");
        for (std::size_t i = 0; i < n; ++i) {
          p.joints.emplace_back(j[4 * i], j[4 * i + 1], j[4 * i + 2], j[4 * i + 3]);
          p.weights.emplace_back(w[4 * i], w[4 * i + 1], w[4 * i + 2], w[4 * i + 3]);
        }
      }
      if (prim.indices >= 0) {
        p.indices = r.uints(prim.indices, 1, "indices");
      } else {
        // Without an index list the vertices are taken in order, 0, 1, 2 and so on, so users of
        // the primitive always find indices.
        for (std::size_t i = 0; i < n; ++i) p.indices.push_back(static_cast<std::uint32_t>(i));
      }
      if (p.indices.size() % 3) r.fail("mesh " + mesh.name + ": indices are not whole triangles");
      for (auto i : p.indices)
        if (i >= n) r.fail("mesh " + mesh.name + ": an index beyond the vertices");
      // A negative index passes and stays as it is, meaning no material. The check relies on the
      // materials having been converted above.
      if (prim.material >= static_cast<int>(model->materials.size())) r.fail("mesh " + mesh.name + ": no such material");
      p.material = prim.material;
      for (const auto& v : p.positions) {
        // The first vertex sets both corners; starting from the zero defaults would pull the
        // origin into every box. Positions are taken as stored, with no node transform applied.
        model->bounds_min = have_bounds ? glm::min(model->bounds_min, v) : v;
        model->bounds_max = have_bounds ? glm::max(model->bounds_max, v) : v;
        have_bounds = true;
      }
      mm.primitives.push_back(std::move(p));
    }
    model->meshes.push_back(std::move(mm));
  }

  // Nodes in an order with parents first; a node reached twice (a cycle or a shared child) is damage.
  const int count = static_cast<int>(g.nodes.size());
  // Finding a parent already set also catches a child listed twice under the same node.
  std::vector<int> parent(count, -1);
  for (int i = 0; i < count; ++i)
    for (int c : g.nodes[i].children) {
      if (c < 0 || c >= count || c == i) r.fail("node " + g.nodes[i].name + ": no such child");
      if (parent[c] != -1) r.fail("node " + g.nodes[c].name + ": has two parents");
      parent[c] = i;
    }
  // Breadth-first: roots go in first, then each entry's children are appended while the loop runs,
  // which is why it uses an index and not an iterator. With 1 the parent of 0 and 0 the parent of
  // 2, the order is 1, 0, 2 and new_index is {1, 0, 2}. Nodes on a cycle all have parents, so none
  // is reached from a root and the order comes out short.
  std::vector<int> order, new_index(count, -1);
  for (int i = 0; i < count; ++i)
    if (parent[i] < 0) order.push_back(i);
  for (std::size_t k = 0; k < order.size(); ++k)
    for (int c : g.nodes[order[k]].children) order.push_back(c);
  if (static_cast<int>(order.size()) != count) r.fail("the node hierarchy has a cycle");
  // From here on, node numbers from the file (parents, joints, animation targets) must go through
  // new_index before they are stored in the model.
  for (int k = 0; k < count; ++k) new_index[order[k]] = k;
  for (int k = 0; k < count; ++k) {
    const auto& n = g.nodes[order[k]];
    ModelNode node;
    node.name = n.name;
    node.parent = parent[order[k]] < 0 ? -1 : new_index[parent[order[k]]];
    // glTF and glm both store matrices by column, so the 16 numbers copy straight across. The
    // matrix is split into translation, rotation and scale because pose() animates those
    // separately; skew and perspective are dropped.
    if (n.matrix.size() == 16) {
      glm::mat4 m;
      for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[i]);
      glm::vec3 skew;
      glm::vec4 persp;
      glm::decompose(m, node.scale, node.rotation, node.translation, skew, persp);
    }
    if (n.translation.size() == 3) node.translation = glm::vec3(n.translation[0], n.translation[1], n.translation[2]);
    // glTF stores a quaternion as x, y, z, w, while this constructor takes w first.
    if (n.rotation.size() == 4)
      node.rotation = glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]));
    if (n.scale.size() == 3) node.scale = glm::vec3(n.scale[0], n.scale[1], n.scale[2]);
    if (n.mesh >= static_cast<int>(model->meshes.size())) r.fail("node " + n.name + ": no such mesh");
    if (n.skin >= static_cast<int>(g.skins.size())) r.fail("node " + n.name + ": no such skin");
    node.mesh = n.mesh;
    node.skin = n.skin;
    model->nodes.push_back(node);
  }

  for (const auto& s : g.skins) {
    ModelSkin skin;
    for (int j : s.joints) {
      if (j < 0 || j >= count) r.fail("skin " + s.name + ": no such joint");
      skin.joints.push_back(new_index[j]);
    }
    if (s.inverseBindMatrices >= 0) {
      const auto f = r.floats(s.inverseBindMatrices, 16, "inverseBindMatrices");
      // joint_matrices() indexes both lists with the same number, so their lengths must match.
      if (f.size() != skin.joints.size() * 16) r.fail("skin " + s.name + ": one inverse bind matrix per joint");
      for (std::size_t i = 0; i < skin.joints.size(); ++i) {
        glm::mat4 m;
        std::memcpy(glm::value_ptr(m), f.data() + 16 * i, sizeof m);
        skin.inverse_bind.push_back(m);
      }
    } else {
      // A skin without inverse bind matrices gets identities, which keeps the two lists the same
      // length.
      skin.inverse_bind.assign(skin.joints.size(), glm::mat4(1.0f));
    }
    model->skins.push_back(std::move(skin));
  }
  for (const auto& mesh : model->meshes)
    for (const auto& p : mesh.primitives)
      for (const auto& j : p.joints)
        for (int k = 0; k < 4; ++k)
          if (!model->skins.empty() && j[k] >= model->skins.front().joints.size()) r.fail("a vertex names a joint beyond its skin");

  for (const auto& a : g.animations) {
    ModelAnimation anim;
    anim.name = a.name;
    for (const auto& c : a.channels) {
      if (c.sampler < 0 || c.sampler >= static_cast<int>(a.samplers.size())) r.fail("animation " + a.name + ": no such sampler");
      if (c.target_node < 0 || c.target_node >= count) r.fail("animation " + a.name + ": no such node");
      const auto& s = a.samplers[c.sampler];
      ModelAnimation::Channel ch;
      ch.node = new_index[c.target_node];
      int comps = 3;
      if (c.target_path == "translation") {
        ch.path = ModelAnimation::Channel::translation;
      } else if (c.target_path == "rotation") {
        ch.path = ModelAnimation::Channel::rotation;
        comps = 4;
      } else if (c.target_path == "scale") {
        ch.path = ModelAnimation::Channel::scale;
      } else {
        // Skips the channel before its sampler data is read, so unused channels can neither fail
        // the load nor lengthen the animation.
        continue;  // morph weights: not used by our models
      }
      ch.times = r.floats(s.input, 1, "animation input");
      const auto v = r.floats(s.output, comps, "animation output");
      // pose() needs at least one key and one value for each. Cubic spline samplers store three
      // values per key and are refused here.
      if (ch.times.empty() || v.size() != ch.times.size() * comps)
        r.fail("animation " + a.name + ": one value per key time");
      // pose() finds its keys by binary search, which needs sorted times. Equal neighbours are
      // allowed.
      if (!std::is_sorted(ch.times.begin(), ch.times.end())) r.fail("animation " + a.name + ": key times out of order");
      for (std::size_t i = 0; i < ch.times.size(); ++i)
        ch.values.emplace_back(v[comps * i], v[comps * i + 1], v[comps * i + 2], comps == 4 ? v[comps * i + 3] : 0.0f);
      // The duration is the last key time of the longest channel, counted from 0 and not from the
      // first key.
      anim.duration = std::max(anim.duration, ch.times.back());
      anim.channels.push_back(std::move(ch));
    }
    model->animations.push_back(std::move(anim));
  }
  return model;
}

// The first match wins if names repeat. An unknown name gives -1, which pose() takes as the rest
// pose.
int Model::animation(const std::string& name) const {
  for (std::size_t i = 0; i < animations.size(); ++i)
    if (animations[i].name == name) return static_cast<int>(i);
  return -1;
}

// Starts from each node's rest transform, lets the channels overwrite the parts they animate, then
// multiplies down the hierarchy. Nodes or parts without a channel keep their rest values, and an
// `anim` out of range leaves the whole rest pose.
void Model::pose(int anim, float seconds, bool loop, std::vector<glm::mat4>& world) const {
  const std::size_t n = nodes.size();
  std::vector<glm::vec3> t(n), s(n);
  std::vector<glm::quat> r(n);
  for (std::size_t i = 0; i < n; ++i) {
    t[i] = nodes[i].translation;
    r[i] = nodes[i].rotation;
    s[i] = nodes[i].scale;
  }
  if (anim >= 0 && anim < static_cast<int>(animations.size())) {
    const auto& a = animations[anim];
    float time = seconds;
    // With a duration of 2, 2.5 seconds gives 0.5 when looped and 2 when held; looping at exactly
    // 2 is back at 0. Negative times count as 0. The test on duration avoids a remainder by zero.
    if (a.duration > 0.0f) time = loop ? std::fmod(std::max(0.0f, seconds), a.duration) : std::clamp(seconds, 0.0f, a.duration);
    for (const auto& c : a.channels) {
      // `hi` is the first key later than `time`. For keys 0, 1, 2 and time 1.25 it is key 2, so k1
      // = 2, k0 = 1 and f = 0.25. Before the first key both are 0, and past the last both are the
      // last key; the span is then 0 and f stays 0, which holds the end value.
      const auto hi = std::upper_bound(c.times.begin(), c.times.end(), time);
      const std::size_t k1 = std::min<std::size_t>(hi - c.times.begin(), c.times.size() - 1);
      const std::size_t k0 = k1 > 0 && hi != c.times.end() ? k1 - 1 : k1;
      const float span = c.times[k1] - c.times[k0];
      const float f = span > 0.0f ? std::clamp((time - c.times[k0]) / span, 0.0f, 1.0f) : 0.0f;
      const glm::vec4 a0 = c.values[k0], a1 = c.values[k1];
      switch (c.path) {
        case ModelAnimation::Channel::translation: t[c.node] = glm::mix(glm::vec3(a0), glm::vec3(a1), f); break;
        case ModelAnimation::Channel::scale: s[c.node] = glm::mix(glm::vec3(a0), glm::vec3(a1), f); break;
        case ModelAnimation::Channel::rotation:
          // Values are stored as xyzw, so w is moved to the front. Normalising takes out rounding
          // error and any stored quaternion that is not of unit length, which would otherwise
          // scale the node.
          r[c.node] = glm::normalize(glm::slerp(glm::quat(a0.w, a0.x, a0.y, a0.z), glm::quat(a1.w, a1.x, a1.y, a1.z), f));
          break;
      }
    }
  }
  world.resize(n);
  // One pass is enough because a parent has a lower index than its children, so its matrix is
  // already finished.
  for (std::size_t i = 0; i < n; ++i) {
    const glm::mat4 local =
        glm::translate(glm::mat4(1.0f), t[i]) * glm::mat4_cast(r[i]) * glm::scale(glm::mat4(1.0f), s[i]);
    world[i] = nodes[i].parent >= 0 ? world[nodes[i].parent] * local : local;
  }
}

// `world` must come from pose() on this same model, as the joints index into it. Each inverse bind
// matrix takes a vertex into its joint's space and the joint's pose matrix brings it back out. A
// `skin` out of range leaves `out` empty.
void Model::joint_matrices(int skin, const std::vector<glm::mat4>& world, std::vector<glm::mat4>& out) const {
  out.clear();
  if (skin < 0 || skin >= static_cast<int>(skins.size())) return;
  const auto& s = skins[skin];
  for (std::size_t i = 0; i < s.joints.size(); ++i) out.push_back(world[s.joints[i]] * s.inverse_bind[i]);
}

ModelLibrary& ModelLibrary::instance() {
  // Built on the first call; C++ makes that safe when several threads arrive at once.
  static ModelLibrary library;
  return library;
}

void ModelLibrary::set_root(const std::filesystem::path& data_dir) {
  std::lock_guard lock(mutex_);
  // Setting the same folder again keeps the cache. A new folder empties it, but models already
  // handed out live on through their shared pointers.
  if (data_dir == root_) return;
  root_ = data_dir;
  models_.clear();
}

// The lock is held during the load, so two threads asking for the same model read it once, while
// requests for other models wait too. A failed load stores nothing, so the next call tries the
// file again.
std::shared_ptr<const Model> ModelLibrary::get(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!valid_model_name(name)) throw ModelError("\"" + name + "\" is not a model name (letters, digits, _ and -)");
  auto it = models_.find(name);
  if (it != models_.end()) return it->second;
  const auto path = root_ / "models" / (name + ".glb");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw ModelError(path.string() + ": no such model");
  auto model = Model::load(path);
  models_[name] = model;
  return model;
}

// True does not promise that get() succeeds: the file is only looked for, not parsed. A cached
// model counts even if its file has since gone.
bool ModelLibrary::has(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!valid_model_name(name)) return false;
  if (models_.contains(name)) return true;
  std::error_code ec;
  return std::filesystem::is_regular_file(root_ / "models" / (name + ".glb"), ec);
}

// Without dots or slashes a name cannot step out of the models folder. The ranges are spelled out
// so the answer does not depend on the locale; accented letters are refused, and names may be 1 to
// 64 bytes long.
bool valid_model_name(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace engine
