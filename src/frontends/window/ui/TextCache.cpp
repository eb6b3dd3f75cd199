// Text textures through SDL_ttf with the DejaVu fonts.
#include "frontends/window/ui/TextCache.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace window {

namespace {
const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}  // namespace

TextCache::TextCache() {
  ttf_ = TTF_Init() == 0;
  if (!ttf_) std::fprintf(stderr, "busline: no text rendering (%s)\n", TTF_GetError());
}

TextCache::~TextCache() {
  for (auto& [key, e] : entries_)
    if (e.texture.id) glDeleteTextures(1, &e.texture.id);
  for (Face& f : faces_)
    if (f.font) TTF_CloseFont(f.font);
  if (ttf_) TTF_Quit();
}

TTF_Font* TextCache::font(int pixels, bool bold) {
  Face& face = faces_[bold ? 1 : 0];
  if (!face.opened) {
    face.opened = true;
    face.font = TTF_OpenFont(bold ? kBold : kRegular, pixels);
    if (!face.font && bold) face.font = TTF_OpenFont(kRegular, pixels);
    if (!face.font && !warned_) {
      std::fprintf(stderr, "busline: cannot open the font %s (%s); texts are not drawn\n", kRegular, TTF_GetError());
      warned_ = true;
    }
    face.pixels = pixels;
  }
  if (face.font && face.pixels != pixels) {
    if (TTF_SetFontSize(face.font, pixels) != 0) return nullptr;
    face.pixels = pixels;
  }
  return face.font;
}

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
      y1 = y;
    }
  }
  t.width = rgba.w;
  t.height = rgba.h;
  if (x1 < 0) {
    t.ink_x = t.ink_y = t.ink_w = t.ink_h = 0;
    return;
  }
  t.ink_x = x0;
  t.ink_y = y0;
  t.ink_w = x1 - x0 + 1;
  t.ink_h = y1 - y0 + 1;
}

SDL_Surface* TextCache::draw(const std::string& text, int pixels, bool bold, Align align, int wrap) {
  if (!ttf_) return nullptr;
  TTF_Font* f = font(pixels, bold);
  if (!f) return nullptr;
  TTF_SetFontWrappedAlign(f, align == Align::left    ? TTF_WRAPPED_ALIGN_LEFT
                             : align == Align::right ? TTF_WRAPPED_ALIGN_RIGHT
                                                     : TTF_WRAPPED_ALIGN_CENTER);
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(std::max(wrap, 0)));
  if (!s) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(s);
  return rgba;
}

bool TextCache::render(Entry& e) {
  SDL_Surface* rgba = draw(e.text, e.pixels, e.bold, e.align, e.wrap);
  if (!rgba) return false;
  Texture& t = e.texture;
  ink_bounds(*rgba, t);
  if (!t.id) glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  const auto* inked = static_cast<const std::uint8_t*>(rgba->pixels) + t.ink_y * rgba->pitch + t.ink_x * 4;
  const std::uint32_t clear = 0;
  if (t.ink_w > 0)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.ink_w, t.ink_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, inked);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &clear);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  SDL_FreeSurface(rgba);
  return true;
}

const TextCache::Texture* TextCache::get(std::uint64_t key, const std::string& text, int pixels, bool bold, Align align,
                                         int wrap, long frame) {
  if (!ttf_ || text.empty()) return nullptr;
  pixels = std::clamp(pixels, 4, 400);
  Entry& e = entries_[key];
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
    if (frame - it->second.used > 120) {
      if (it->second.texture.id) glDeleteTextures(1, &it->second.texture.id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace window
