// Writes a Document as one .glb: a JSON chunk and one binary buffer holding every array and image.
#include "Glb.h"

#include <cstring>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace models {

namespace {

using nlohmann::json;

constexpr int kFloat = 5126, kUShort = 5123, kUInt = 5125, kUByte = 5121;

// Collects the binary buffer and the JSON that describes it. Both methods copy the caller's data
// and return an index into views or accessors, which is how the rest of the JSON refers to it, so
// entries must not be reordered or removed.
class Packer {
 public:
  json views = json::array(), accessors = json::array();
  std::vector<unsigned char> bin;

  // Pads before appending, so each view starts on a multiple of four: with 10 bytes in bin, two
  // zeros are added and byteOffset is 12. The padding belongs to no view's byteLength. A target of
  // 0 leaves the property out.
  int view(const void* data, std::size_t bytes, int target = 0) {
    while (bin.size() % 4) bin.push_back(0);
    json v = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes}};
    if (target) v["target"] = target;
    const auto* p = static_cast<const unsigned char*>(data);
    bin.insert(bin.end(), p, p + bytes);
    views.push_back(v);
    return static_cast<int>(views.size() - 1);
  }
  int accessor(const void* data, std::size_t count, int comps, int ctype, const char* type, int target = 0,
               const float* mn = nullptr, const float* mx = nullptr) {
    const std::size_t size = ctype == kFloat || ctype == kUInt ? 4 : ctype == kUShort ? 2 : 1;
    // Elements are tightly packed, so no stride is written: 3 positions of 3 floats take 3 * 3 * 4
    // = 36 bytes.
    json a = {{"bufferView", view(data, count * comps * size, target)},
              {"componentType", ctype},
              {"count", count},
              {"type", type}};
    // glTF demands these bounds for POSITION and for animation times; other callers leave them
    // null.
    if (mn && mx) {
      a["min"] = std::vector<float>(mn, mn + comps);
      a["max"] = std::vector<float>(mx, mx + comps);
    }
    accessors.push_back(a);
    return static_cast<int>(accessors.size() - 1);
  }
};

// Callback for stb_image_write, which passes ctx through unchanged; it appends, so the PNG comes
// out whole even if it arrives in pieces.
void png_sink(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(ctx);
  const auto* p = static_cast<const unsigned char*>(data);
  out->insert(out->end(), p, p + size);
}

json vec(glm::vec3 v) { return {v.x, v.y, v.z}; }

}  // namespace

std::vector<unsigned char> encode_glb(const Document& doc) {
  Packer pk;
  json j;
  j["asset"] = {{"version", "2.0"}, {"generator", "busline tools/models"}};

  json images = json::array(), textures = json::array();
  for (const auto& t : doc.textures) {
    // The PNG writer gets a bare pointer and would read past a short array. The cast makes the
    // product a size_t rather than an int.
    if (t.rgba.size() != static_cast<std::size_t>(t.width) * t.height * 4)
      throw std::runtime_error("texture " + t.name + ": wrong pixel count");
    std::vector<unsigned char> png;
    stbi_write_png_to_func(png_sink, &png, t.width, t.height, 4, t.rgba.data(), t.width * 4);
    images.push_back({{"name", t.name}, {"mimeType", "image/png"}, {"bufferView", pk.view(png.data(), png.size())}});
    // Images and textures grow together, so texture i uses image i and MaterialDef::texture can be
    // written as it is. Sampler 0 is the single one added near the end.
    textures.push_back({{"source", images.size() - 1}, {"sampler", 0}});
  }

  json materials = json::array();
  bool unlit_used = false;
  for (const auto& m : doc.materials) {
    // metallicFactor is written out because glTF takes a missing one as 1, fully metallic.
    json pbr = {{"baseColorFactor", {m.color.r, m.color.g, m.color.b, m.color.a}},
                {"metallicFactor", 0.0},
                {"roughnessFactor", m.roughness}};
    if (m.texture >= 0) pbr["baseColorTexture"] = {{"index", m.texture}};
    json mj = {{"name", m.name}, {"pbrMetallicRoughness", pbr}};
    // Without alphaMode glTF treats the material as opaque and ignores its alpha.
    if (m.color.a < 1.0f) mj["alphaMode"] = "BLEND";
    if (m.unlit) {
      mj["extensions"] = {{"KHR_materials_unlit", json::object()}};
      // Remembered for extensionsUsed, where glTF requires each extension in the file to be
      // listed.
      unlit_used = true;
    }
    materials.push_back(mj);
  }

  json meshes = json::array();
  for (const auto& md : doc.meshes) {
    json prims = json::array();
    // Each builder primitive becomes one glTF primitive with its own vertices. Its key is written
    // as the material index, so it must match a position in doc.materials.
    for (const auto& [mat, prim] : md.builder.primitives()) {
      const std::size_t n = prim.vertices.size();
      std::vector<float> pos, nrm, uv, weights;
      std::vector<std::uint16_t> joints;
      // Starts inverted, so the first vertex replaces both bounds.
      glm::vec3 mn(1e30f), mx(-1e30f);
      for (const auto& v : prim.vertices) {
        pos.insert(pos.end(), {v.position.x, v.position.y, v.position.z});
        nrm.insert(nrm.end(), {v.normal.x, v.normal.y, v.normal.z});
        uv.insert(uv.end(), {v.uv.x, v.uv.y});
        mn = glm::min(mn, v.position);
        mx = glm::max(mx, v.position);
        if (md.skinned) {
          // Each vertex follows one joint with full weight; glTF still wants four slots, so the
          // other three are zero.
          joints.insert(joints.end(), {v.joint, 0, 0, 0});
          weights.insert(weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
        }
      }
      // &mn.x and &mx.x hand over three floats each, x, y and z in a row. Target 34962 marks
      // vertex data and 34963 index data.
      json attrs = {{"POSITION", pk.accessor(pos.data(), n, 3, kFloat, "VEC3", 34962, &mn.x, &mx.x)},
                    {"NORMAL", pk.accessor(nrm.data(), n, 3, kFloat, "VEC3", 34962)},
                    {"TEXCOORD_0", pk.accessor(uv.data(), n, 2, kFloat, "VEC2", 34962)}};
      if (md.skinned) {
        attrs["JOINTS_0"] = pk.accessor(joints.data(), n, 4, kUShort, "VEC4", 34962);
        attrs["WEIGHTS_0"] = pk.accessor(weights.data(), n, 4, kFloat, "VEC4", 34962);
      }
      prims.push_back({{"attributes", attrs},
                       {"indices", pk.accessor(prim.indices.data(), prim.indices.size(), 1, kUInt, "SCALAR", 34963)},
                       {"material", mat}});
    }
    meshes.push_back({{"name", md.name}, {"primitives", prims}});
  }

  // World transforms in the rest pose give the skins' inverse bind matrices.
  std::vector<glm::mat4> world(doc.nodes.size());
  for (std::size_t i = 0; i < doc.nodes.size(); ++i) {
    const auto& n = doc.nodes[i];
    // Scale applies first, then rotation, then translation, the order glTF gives to a node's
    // separate properties.
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), n.translation) * glm::mat4_cast(n.rotation) *
                            glm::scale(glm::mat4(1.0f), n.scale);
    // The parent's world matrix must already be computed when it is read below. The child search
    // in the next loop depends on the same order.
    if (n.parent >= static_cast<int>(i)) throw std::runtime_error("node " + n.name + ": parent must come first");
    world[i] = n.parent >= 0 ? world[n.parent] * local : local;
  }

  json nodes = json::array(), roots = json::array();
  for (std::size_t i = 0; i < doc.nodes.size(); ++i) {
    const auto& n = doc.nodes[i];
    json nj = {{"name", n.name}};
    if (n.translation != glm::vec3(0.0f)) nj["translation"] = vec(n.translation);
    // glm's constructor takes w first, so (1, 0, 0, 0) is the identity; glTF stores x, y, z, w.
    // Default values are left out of the node.
    if (n.rotation != glm::quat(1, 0, 0, 0)) nj["rotation"] = {n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w};
    if (n.scale != glm::vec3(1.0f)) nj["scale"] = vec(n.scale);
    if (n.mesh >= 0) nj["mesh"] = n.mesh;
    if (n.skin >= 0) nj["skin"] = n.skin;
    json kids = json::array();
    // Children can only come after their parent, so the search starts at i + 1.
    for (std::size_t k = i + 1; k < doc.nodes.size(); ++k)
      if (doc.nodes[k].parent == static_cast<int>(i)) kids.push_back(k);
    if (!kids.empty()) nj["children"] = kids;
    if (n.parent < 0) roots.push_back(i);
    nodes.push_back(nj);
  }

  json skins = json::array();
  for (const auto& s : doc.skins) {
    std::vector<float> ibm;
    for (int jn : s.joints) {
      // Takes a vertex from model space into the joint's own space at rest. Entries keep the order
      // of s.joints, which vertex joint numbers index, and each jn must be a valid node index.
      // Both glm and glTF store matrices by column, so the 16 floats are copied straight.
      const glm::mat4 inv = glm::inverse(world[jn]);
      ibm.insert(ibm.end(), glm::value_ptr(inv), glm::value_ptr(inv) + 16);
    }
    skins.push_back({{"joints", s.joints}, {"inverseBindMatrices", pk.accessor(ibm.data(), s.joints.size(), 16, kFloat, "MAT4")}});
  }

  json animations = json::array();
  for (const auto& a : doc.animations) {
    json channels = json::array(), samplers = json::array();
    for (const auto& c : a.channels) {
      const bool rot = c.path == "rotation";
      std::vector<float> out;
      // Rotations keep four components; for other paths w is dropped, and the accessor below must
      // use the same count.
      for (const auto& v : c.values) {
        out.insert(out.end(), {v.x, v.y, v.z});
        if (rot) out.push_back(v.w);
      }
      // The first and last times serve as minimum and maximum, so times must be non-empty and
      // ascending, with one value for each.
      float tmin = c.times.front(), tmax = c.times.back();
      const int input = pk.accessor(c.times.data(), c.times.size(), 1, kFloat, "SCALAR", 0, &tmin, &tmax);
      const int output = pk.accessor(out.data(), c.values.size(), rot ? 4 : 3, kFloat, rot ? "VEC4" : "VEC3");
      samplers.push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
      // The sampler index counts within this animation, not across the file.
      channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", c.node}, {"path", c.path}}}});
    }
    animations.push_back({{"name", a.name}, {"channels", channels}, {"samplers", samplers}});
  }

  j["scene"] = 0;
  j["scenes"] = json::array({{{"nodes", roots}}});
  j["nodes"] = nodes;
  // glTF does not allow these arrays to be present but empty, so they are left out instead.
  if (!meshes.empty()) j["meshes"] = meshes;
  if (!materials.empty()) j["materials"] = materials;
  if (!textures.empty()) {
    j["textures"] = textures;
    j["images"] = images;
    j["samplers"] = json::array({{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}}});
  }
  if (!skins.empty()) j["skins"] = skins;
  if (!animations.empty()) j["animations"] = animations;
  if (unlit_used) j["extensionsUsed"] = {"KHR_materials_unlit"};
  while (pk.bin.size() % 4) pk.bin.push_back(0);
  // Records the final size, padding included, so nothing may be packed after this point.
  j["buffers"] = json::array({{{"byteLength", pk.bin.size()}}});
  j["bufferViews"] = pk.views;
  j["accessors"] = pk.accessors;

  // The JSON chunk is padded with spaces, which a parser skips; its length field counts them.
  std::string text = j.dump();
  while (text.size() % 4) text.push_back(' ');
  std::vector<unsigned char> out;
  // Writes the low byte first whatever the host's byte order, as GLB requires: 2 becomes 02 00 00
  // 00.
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  // 12 bytes of file header plus 8 for each chunk's length and type: 200 bytes of text and 1000 of
  // data give 1228.
  const std::uint32_t total = 12 + 8 + static_cast<std::uint32_t>(text.size()) + 8 + static_cast<std::uint32_t>(pk.bin.size());
  u32(0x46546C67);  // "glTF"
  u32(2);
  u32(total);
  u32(static_cast<std::uint32_t>(text.size()));
  u32(0x4E4F534A);  // "JSON"
  out.insert(out.end(), text.begin(), text.end());
  u32(static_cast<std::uint32_t>(pk.bin.size()));
  u32(0x004E4942);  // "BIN\0"
  out.insert(out.end(), pk.bin.begin(), pk.bin.end());
  (void)kUByte;
  return out;
}

void write_glb(const Document& doc, const std::filesystem::path& path) {
  // Encoding comes before the file is opened, so a document that throws leaves an existing file
  // untouched.
  const auto bytes = encode_glb(doc);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path.string());
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace models
