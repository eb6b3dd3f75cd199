// Uploading generated textures and switching their filtering.
#include "frontends/window/gl/TextureCache.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "engine/core/RegularFile.h"
#include "frontends/window/gl/Textures.h"

namespace window {

// Keeps one GL texture per name, made on first request from pixels decoded beforehand, an image
// file in the data folder or a generated picture. A name that yields no picture is stored with id
// 0 and drawn white, so it is not tried again. Uploading also sets the filtering and, where it is
// needed, the chain of halved levels. Changing the filtering updates the stored textures in place,
// while changing the painted size deletes the affected ones so that the next request makes them
// anew. Calls that touch textures need the GL context current.
Pixels half_size(const Pixels& p) { return half_size(p.width, p.height, p.rgba.data()); }

// The full-size picture is not in the result: 4x2 gives 2x1 and 1x1, and 1x1 gives an empty list.
std::vector<Pixels> smaller_levels(const Pixels& p) {
  std::vector<Pixels> levels;
  // push_back may move the elements, so above is taken afresh from levels.back() after each one.
  for (const Pixels* above = &p; above->width > 1 || above->height > 1; above = &levels.back())
    levels.push_back(half_size(*above));
  return levels;
}

Pixels half_size(int width, int height, const std::uint8_t* rgba) {
  Pixels h;
  // An odd size is rounded down, so 5 becomes 2 and the last column is not read. A side of 1 stays
  // 1.
  h.width = std::max(1, width / 2);
  h.height = std::max(1, height / 2);
  h.rgba.resize(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height) * 4);
  auto at = [&](int x, int y, int c) {
    // Matters when a side is 1: the neighbour at index 1 falls back to 0, and the one pixel is
    // counted twice instead of reading past the row.
    x = std::min(x, width - 1);
    y = std::min(y, height - 1);
    return static_cast<int>(rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 +
                                 static_cast<std::size_t>(c)]);
  };
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x)
      for (int c = 0; c < 4; ++c) {
        const int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
        // Adding 2 rounds to nearest: 0, 0, 1 and 1 sum to 2 and give 1. Four times 255 still
        // gives 255, so the cast loses nothing.
        h.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(h.width) + static_cast<std::size_t>(x)) * 4 +
               static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
  return h;
}

TextureCache::~TextureCache() {
  // Entries with id 0 stand for white and own no texture.
  for (auto& [name, t] : textures_)
    if (t.id) glDeleteTextures(1, &t.id);
  if (white_.id) glDeleteTextures(1, &white_.id);
}

GLuint TextureCache::white() {
  if (!white_.id) {
    // Made and sampled as the surfaces are (levels, filtering, repeat): a software rasteriser builds
    // a program's code again for each way its textures are sampled, and a white one sampled
    // otherwise would double each kind of draw of the 3D view and the UI.
    const std::vector<unsigned char> px(2 * 2 * 4, 255);
    white_ = upload(2, 2, px.data());
  }
  return white_.id;
}

GLuint TextureCache::get(const std::string& name) {
  if (name.empty()) return white();
  // A remembered failure ends here too, without another file read or message.
  if (auto it = textures_.find(name); it != textures_.end()) return it->second.id ? it->second.id : white();
  // Looked up before the name's ending is tested, so a picture decoded in advance spares reading
  // its file.
  if (auto it = decoded_.find(name); it != decoded_.end()) {
    const Decoded d = std::move(it->second);
    // The pixels leave the waiting list as they are uploaded; from here on the name is found in
    // textures_.
    decoded_.erase(it);
    return textures_.emplace(name, upload(d.pixels.width, d.pixels.height, d.pixels.rgba.data(), &d.smaller)).first->second.id;
  }
  if (name.ends_with(".png")) return load_file(name);
  if (!is_known_texture(name)) {
    textures_.emplace(name, Texture{});  // remembered, so the lookup stays cheap; 0 means white
    return white();
  }
  Pixels p = make_texture(name);
  // Painted surfaces are uploaded at half size, a quarter of the pixels, unless full size is asked
  // for.
  if (!painted_full_ && is_painted_surface(name)) p = half_size(p);
  return textures_.emplace(name, upload(p.width, p.height, p.rgba.data())).first->second.id;
}

// Ids handed out earlier for painted surfaces are no longer valid after a change, so callers must
// ask get() again.
void TextureCache::set_painted_full(bool full) {
  if (full == painted_full_) return;
  painted_full_ = full;
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.id && is_painted_surface(it->first)) {
      glDeleteTextures(1, &it->second.id);
      // erase returns the next entry, so the loop must not advance the iterator in this branch.
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

std::optional<std::filesystem::path> data_image_path(const std::filesystem::path& data, const std::string& name) {
  const std::filesystem::path rel(name);
  // Joining a rooted path with / would drop the data folder and keep only the right side, so such
  // names are refused.
  if (rel.empty() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
  // Any ".." is refused, even in "a/../b.png", which would stay inside. This looks at the text of
  // the name alone and does not touch the disk.
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  return data / rel;
}

GLuint TextureCache::load_file(const std::string& name) {
  const auto file = data_image_path(data_, name);
  std::vector<unsigned char> bytes;
  if (file) {
    std::string error;
    if (const auto text = engine::read_regular_file(*file, kMaxImageBytes, error)) bytes.assign(text->begin(), text->end());
  }
  // Bytes stay empty when the path was refused or the read failed; add_encoded() then returns 0
  // and the name ends up white.
  if (const GLuint tex = add_encoded(name, bytes.data(), bytes.size())) return tex;
  std::fprintf(stderr, "busline: the image \"%s\" is not a readable PNG file inside %s; drawn white\n", name.c_str(),
               data_.string().c_str());
  textures_.emplace(name, Texture{});
  return white();
}

// Returns 0 when the bytes cannot be decoded, and also for a name remembered as white. It does not
// put the white texture in their place; get() does that.
GLuint TextureCache::add_encoded(const std::string& name, const unsigned char* bytes, std::size_t size) {
  if (auto it = textures_.find(name); it != textures_.end()) return it->second.id;
  int w = 0, h = 0, n = 0;
  // stb_image takes the size as an int, so larger input is turned down before the cast. The final
  // 4 asks for RGBA whatever the file holds.
  unsigned char* px = size == 0 || size > static_cast<std::size_t>(INT_MAX)
                          ? nullptr
                          : stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &n, 4);
  if (!px) return 0;
  const Texture t = upload(w, h, px);
  // glTexImage2D has copied the pixels by now, so the decoder's buffer can go.
  stbi_image_free(px);
  return textures_.emplace(name, t).first->second.id;
}

// Makes no GL call, so it needs no context; the result can be handed to put_decoded() for a later
// upload.
std::optional<Pixels> decode_image(const unsigned char* bytes, std::size_t size) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = size == 0 || size > static_cast<std::size_t>(INT_MAX)
                          ? nullptr
                          : stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &n, 4);
  if (!px) return std::nullopt;
  Pixels p;
  p.width = w;
  p.height = h;
  p.rgba.assign(px, px + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(px);
  return p;
}

void TextureCache::put_decoded(const std::string& name, Pixels pixels, std::vector<Pixels> smaller) {
  // Pixels for a name already in textures_ are dropped, even if that entry is a remembered
  // failure. A second picture still waiting replaces the first.
  if (!textures_.contains(name)) decoded_.insert_or_assign(name, Decoded{std::move(pixels), std::move(smaller)});
}

// The first picture for a name wins; later pixels are ignored and the existing id is returned.
GLuint TextureCache::add(const std::string& name, int width, int height, const unsigned char* rgba) {
  if (auto it = textures_.find(name); it != textures_.end()) return it->second.id;
  return textures_.emplace(name, upload(width, height, rgba)).first->second.id;
}

TextureCache::Texture TextureCache::upload(int width, int height, const unsigned char* rgba,
                                           const std::vector<Pixels>* smaller) const {
  Texture t;
  t.width = width;
  t.height = height;
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
#ifndef __EMSCRIPTEN__
  // Plain bilinear filtering reads level 0 only, so the smaller levels are left out and t.levels
  // stays false. set_filtering() makes them later by reading the texture back, which OpenGL ES
  // cannot do, so in a browser they are made at once.
  if (filtering_ == Filtering::bilinear) {
    apply_filtering(t.id);
    return t;
  }
#endif
  // The given levels must run in order down to 1x1. A 1x1 picture has an empty list and takes the
  // other branch, which just marks it as complete.
  if (smaller && !smaller->empty()) {
    t.levels = true;
    for (std::size_t k = 0; k < smaller->size(); ++k)
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(k + 1), GL_RGBA, (*smaller)[k].width, (*smaller)[k].height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, (*smaller)[k].rgba.data());
  } else {
    make_levels(t, rgba);
  }
  apply_filtering(t.id);
  return t;
}

// The smaller levels are made here, each the 2x2 average of the one above: the driver's generator
// would build and compile a shader for it at the first frame, which a software renderer pays for in
// time and memory. Expects the texture bound.
void TextureCache::make_levels(Texture& t, const unsigned char* rgba) const {
  t.levels = true;
  if (t.width == 1 && t.height == 1) return;
  Pixels level = half_size(t.width, t.height, rgba);
  // Must go on to 1x1, since a mipmap filter treats a texture with missing levels as incomplete.
  // From 4x4, level 1 is 2x2 and level 2 is 1x1.
  for (int k = 1;; ++k) {
    glTexImage2D(GL_TEXTURE_2D, k, GL_RGBA, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.rgba.data());
    if (level.width == 1 && level.height == 1) break;
    level = half_size(level);
  }
}

void TextureCache::apply_filtering(GLuint tex) const {
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Mipmapped takes the nearest level; trilinear and anisotropic blend two levels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  filtering_ == Filtering::bilinear    ? GL_LINEAR
                  : filtering_ == Filtering::mipmapped ? GL_LINEAR_MIPMAP_NEAREST
                                                       : GL_LINEAR_MIPMAP_LINEAR);
  // With a limit of 0 the parameter may not exist, so it is left alone. Otherwise it is set in
  // each mode, to 1 when not anisotropic, so that a switch away undoes the earlier value.
  if (caps_.max_anisotropy > 0.0f)
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                    filtering_ == Filtering::anisotropic ? std::min(8.0f, caps_.max_anisotropy) : 1.0f);
}

void TextureCache::set_filtering(Filtering f) {
  if (f == filtering_) return;
  // Set before the textures are visited because apply_filtering() reads it.
  filtering_ = f;
  // Shared by all textures below, so its memory is reused from one to the next.
  std::vector<unsigned char> full;
  auto refilter = [&](Texture& t) {
    if (!t.id) return;
#ifndef __EMSCRIPTEN__
    // Levels once made are kept, so going to bilinear and back reads nothing again.
    if (f != Filtering::bilinear && !t.levels) {
      // The full-size level read back is the picture the levels were made from.
      full.resize(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 4);
      // Bound for the read-back and also for make_levels(), which writes to whatever texture is
      // bound.
      glBindTexture(GL_TEXTURE_2D, t.id);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, full.data());
      // Back to 4, the GL default, for other code that reads pixels.
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      make_levels(t, full.data());
    }
#endif
    apply_filtering(t.id);
  };
  for (auto& [name, t] : textures_) refilter(t);
  // The white texture lives outside the map and would otherwise keep the old filter.
  refilter(white_);
}

}  // namespace window
