// Text textures through SDL_ttf with the DejaVu fonts.
#include "frontends/window/TextCache.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace window {

namespace {
// Keeps one texture for each owner's key and redraws it in place when the request differs from
// what the entry remembers. get() does the comparing, render() draws with a font from font() and
// uploads, and sweep() removes entries by age. get() and sweep() must be given the same frame
// counter, as the age is the difference between the two.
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
  // Fonts have to be closed before TTF_Quit shuts the library down.
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ttf_) TTF_Quit();
}

// A failed open is stored as null too, so a missing file is tried once for each size and weight
// and not at every text. A bold font that cannot be opened falls back to the regular one under the
// bold key.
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

bool TextCache::render(Entry& e) {
  TTF_Font* f = font(e.pixels, e.bold);
  if (!f) return false;
  // The alignment belongs to the font, which texts of the same size share, so it is set before
  // each drawing.
  TTF_SetFontWrappedAlign(f, e.align == Align::left    ? TTF_WRAPPED_ALIGN_LEFT
                             : e.align == Align::right ? TTF_WRAPPED_ALIGN_RIGHT
                                                       : TTF_WRAPPED_ALIGN_CENTER);
  const SDL_Color white{255, 255, 255, 255};
  // A negative wrap would turn into a huge unsigned width; as 0 it breaks only at newlines.
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, e.text.c_str(), white, static_cast<Uint32>(std::max(e.wrap, 0)));
  if (!s) return false;
  // On a little-endian machine this format lies in memory as R, G, B, A, the order GL_RGBA reads.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(s);
  if (!rgba) return false;
  if (!e.texture.id) glGenTextures(1, &e.texture.id);
  glBindTexture(GL_TEXTURE_2D, e.texture.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Rows may be padded: a pitch of 256 bytes means 64 pixels from row to row, even if the text is
  // 50 wide. It is set back to 0 below, or later uploads would step through their rows wrongly.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  e.texture.width = rgba->w;
  e.texture.height = rgba->h;
  SDL_FreeSurface(rgba);
  return true;
}

const TextCache::Texture* TextCache::get(std::uint64_t key, const std::string& text, int pixels, bool bold, Align align,
                                         int wrap, long frame) {
  if (!ttf_ || text.empty()) return nullptr;
  // Clamped before the comparison, so a request for 1000 matches the stored 400 and is not drawn
  // again each frame.
  pixels = std::clamp(pixels, 4, 400);
  // A new key gets an empty entry, whose id of 0 fails the test below. Entries do not move when
  // the map grows, so a returned pointer holds until sweep() removes its entry.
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
    // An entry last used in frame 100 survives frame 220 and goes in frame 221.
    if (frame - it->second.used > 120) {
      if (it->second.texture.id) glDeleteTextures(1, &it->second.texture.id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace window
