// The generated textures on the GPU, made on first use by name and shared by the 3D view and the UI.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "frontends/window/gl/Gl.h"
#include "frontends/window/gl/Textures.h"

namespace window {

// bilinear reads the full-size texture; mipmapped reads the nearest smaller level, bilinear within it;
// trilinear blends two levels.
enum class Filtering { bilinear, mipmapped, trilinear, anisotropic };

// The next smaller mipmap level: each pixel the rounded average of a 2x2 block, no side below 1 (a
// side of 1 averages its pixels with themselves).
Pixels half_size(const Pixels& p);
Pixels half_size(int width, int height, const std::uint8_t* rgba);
// The smaller levels of an image down to 1x1, each made by half_size from the one above.
std::vector<Pixels> smaller_levels(const Pixels& p);
// A PNG or JPEG held in memory as pixels; none when it cannot be decoded. Needs no GL: any thread.
std::optional<Pixels> decode_image(const unsigned char* bytes, std::size_t size);

// The file of a scene's image name inside the data folder; none for a name that could reach outside
// it (absolute, or with a ".." part).
std::optional<std::filesystem::path> data_image_path(const std::filesystem::path& data, const std::string& name);
// The largest image file read from the data folder (ours are some 100 KB); a larger one is drawn white.
inline constexpr std::uintmax_t kMaxImageBytes = 64u << 20;

class TextureCache {
 public:
  // Names ending in ".png" are image files under `data` (the menus' logo and icons); every other
  // name is made in code.
  explicit TextureCache(const gl::Caps& caps, std::filesystem::path data = {}) : caps_(caps), data_(std::move(data)) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // "" and unknown names (and image files that cannot be read) give plain white.
  GLuint get(const std::string& name);
  // Uploads decoded pixels (width * height RGBA) under `name`, so get(name) finds them.
  GLuint add(const std::string& name, int width, int height, const unsigned char* rgba);
  // Decodes a PNG or JPEG held in memory and uploads it under `name`; 0 (nothing added) when it
  // cannot be decoded.
  GLuint add_encoded(const std::string& name, const unsigned char* bytes, std::size_t size);
  // An image file's pixels decoded ahead, with its smaller levels (on another thread, while the
  // window starts): get(name) uploads them when first asked instead of reading the file, the levels
  // only if the filtering then chosen reads them.
  void put_decoded(const std::string& name, Pixels pixels, std::vector<Pixels> smaller);
  GLuint white();
  // Applies to every texture at once: the quality presets' texture cost. The smaller levels are
  // only held while a filter reads them: bilinear filtering leaves a texture at its full size alone
  // (a quarter less memory), and a switch to a mipmapped filter makes them for every texture.
  void set_filtering(Filtering f);
  // The painted surfaces (asphalt, brick, grass...) at full size, or from their first smaller level
  // on: a view drawn at 0.75 of the window or less shows little of the full size's detail, and
  // leaves three quarters of their memory. Those made already are made again when next asked.
  void set_painted_full(bool full);

 private:
  struct Texture {
    GLuint id = 0;  // 0: white
    int width = 0, height = 0;
    bool levels = false;  // has its smaller levels
  };
  void apply_filtering(GLuint tex) const;
  // `smaller`: the levels below, if already made.
  Texture upload(int width, int height, const unsigned char* rgba, const std::vector<Pixels>* smaller = nullptr) const;
  void make_levels(Texture& t, const unsigned char* rgba) const;
  GLuint load_file(const std::string& name);
  const gl::Caps& caps_;
  std::filesystem::path data_;
  std::unordered_map<std::string, Texture> textures_;
  struct Decoded {
    Pixels pixels;
    std::vector<Pixels> smaller;
  };
  std::unordered_map<std::string, Decoded> decoded_;
  Texture white_;
  bool painted_full_ = true;
  Filtering filtering_ = Filtering::trilinear;
};

}  // namespace window
