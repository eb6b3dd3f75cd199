// Text textures through SDL_ttf with the DejaVu fonts.
#include "frontends/window/TextCache.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace window {

namespace {
const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}  // namespace

// When TTF_Init fails, ttf_ stays false: get() then returns null for every text, and the
// destructor skips TTF_Quit.
TextCache::TextCache() {
  ttf_ = TTF_Init() == 0;
  if (!ttf_) std::fprintf(stderr, "busline: no text rendering (%s)\n", TTF_GetError());
}

// The textures are GL objects, so the cache has to go while its GL context is still current. Fonts
// are closed before TTF_Quit, which ends the library they belong to.
TextCache::~TextCache() {
  for (auto& [key, e] : entries_)
    if (e.texture.id) glDeleteTextures(1, &e.texture.id);
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ttf_) TTF_Quit();
}

// A failed open is stored as null too, so a missing font costs one attempt per size and weight
// rather than one per text. Bold falls back to the regular face, kept under the bold key.
TTF_Font* TextCache::font(int pixels, bool bold) {
  const auto key = std::make_pair(pixels, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(bold ? kBold : kRegular, pixels);
  if (!f && bold) f = TTF_OpenFont(kRegular, pixels);
  if (!f && !warned_) {
    std::fprintf(stderr, "busline: cannot open the font %s (%s); texts are not drawn\n", kRegular, TTF_GetError());
    warned_ = true;
  }
  fonts_.emplace(key, f);
  return f;
}

// Finds the smallest rectangle holding every pixel with non-zero alpha, while width and height
// keep the full size of the surface.
void ink_bounds(const SDL_Surface& rgba, TextCache::Texture& t) {
  // ABGR8888 is R, G, B, A in memory: alpha is every fourth byte from the fourth.
  int x0 = rgba.w, y0 = rgba.h, x1 = -1, y1 = -1;
  for (int y = 0; y < rgba.h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(rgba.pixels) + y * rgba.pitch;
    for (int x = 0; x < rgba.w; ++x) {
      if (!row[x * 4 + 3]) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      // Rows are visited top to bottom, so the last inked row is the largest without a comparison.
      y1 = y;
    }
  }
  t.width = rgba.w;
  t.height = rgba.h;
  // No inked pixel was met, as with a text of spaces.
  if (x1 < 0) {
    t.ink_x = t.ink_y = t.ink_w = t.ink_h = 0;
    return;
  }
  t.ink_x = x0;
  t.ink_y = y0;
  // Both bounds are inclusive: ink from column 3 to column 7 is 7 - 3 + 1 = 5 wide.
  t.ink_w = x1 - x0 + 1;
  t.ink_h = y1 - y0 + 1;
}

bool TextCache::render(Entry& e) {
  TTF_Font* f = font(e.pixels, e.bold);
  if (!f) return false;
  // Alignment is state of the font, which entries of the same size and weight share, so it is set
  // again before each rendering.
  TTF_SetFontWrappedAlign(f, e.align == Align::left    ? TTF_WRAPPED_ALIGN_LEFT
                             : e.align == Align::right ? TTF_WRAPPED_ALIGN_RIGHT
                                                       : TTF_WRAPPED_ALIGN_CENTER);
  const SDL_Color white{255, 255, 255, 255};
  // A wrap of 0 breaks lines only at newlines; a negative one is raised to 0, as the cast would
  // make it a huge width.
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, e.text.c_str(), white, static_cast<Uint32>(std::max(e.wrap, 0)));
  if (!s) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(s);
  if (!rgba) return false;
  Texture& t = e.texture;
  ink_bounds(*rgba, t);
  if (!t.id) glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GL counts the row length in pixels, hence the pitch over 4. It lets the upload step through
  // full surface rows while copying only the ink rectangle.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  const auto* inked = static_cast<const std::uint8_t*>(rgba->pixels) + t.ink_y * rgba->pitch + t.ink_x * 4;
  const std::uint32_t clear = 0;
  // Blank text still gets a complete texture, one transparent pixel.
  if (t.ink_w > 0)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.ink_w, t.ink_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, inked);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &clear);
  // Unpack state is shared by the whole context: left set, it would skew later uploads.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  SDL_FreeSurface(rgba);
  return true;
}

// The key names a slot, not its content: a changed text, style or wrap is rendered again into the
// same GL texture.
const TextCache::Texture* TextCache::get(std::uint64_t key, const std::string& text, int pixels, bool bold, Align align,
                                         int wrap, long frame) {
  if (!ttf_ || text.empty()) return nullptr;
  pixels = std::clamp(pixels, 4, 400);
  Entry& e = entries_[key];
  // Marked before the comparison, so a hit also keeps the entry from sweep().
  e.used = frame;
  if (e.texture.id && e.text == text && e.pixels == pixels && e.bold == bold && e.align == align && e.wrap == wrap)
    return &e.texture;
  e.text = text;
  e.pixels = pixels;
  e.bold = bold;
  e.align = align;
  e.wrap = wrap;
  if (!render(e)) {
    e.texture.width = e.texture.height = 0;
    return nullptr;
  }
  return &e.texture;
}

void TextCache::sweep(long frame) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // An entry last used in frame 100 survives the sweep of frame 220 and goes in that of frame
    // 221.
    if (frame - it->second.used > 120) {
      if (it->second.texture.id) glDeleteTextures(1, &it->second.texture.id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace window
