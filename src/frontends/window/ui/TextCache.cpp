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

// The bytes of the first `glyphs` characters of UTF-8 `text` (all of it when shorter).
std::size_t prefix_bytes(const std::string& text, std::size_t glyphs) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == glyphs) return i;
  return text.size();
}

std::size_t glyph_count(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Each reason for clipping a text is told once a run: a clipped text is clipped every frame.
enum Clip : unsigned { kTooLong = 1, kTooTall = 2, kTooMany = 4 };
unsigned g_clip_warned = 0;
void warn_clipped(Clip reason, const char* why) {
  if (g_clip_warned & reason) return;
  g_clip_warned |= reason;
  std::fprintf(stderr, "busline: a text was clipped: %s\n", why);
}
}  // namespace

// The part of `text` whose drawing stays within kMaxTextPixels each way at this font and wrap
// width: SDL_ttf makes one surface for the whole text, which for 100,000 characters took 1.8 GB.
// A wrapped line ends at a space only when the next word does not fit, so two lines in a row hold
// more than the wrap width: a paragraph of width w takes at most 2 * w / wrap + 1 lines.
std::string TextCache::clip(TTF_Font* f, const std::string& text, int& wrap) {
  wrap = wrap <= 0 || wrap > kMaxTextPixels ? kMaxTextPixels : wrap;
  std::string out = text.substr(0, prefix_bytes(text, kMaxTextGlyphs));
  if (out.size() < text.size()) warn_clipped(kTooLong, "more than 4096 characters");
  const long skip = std::max(TTF_FontLineSkip(f), 1);
  long lines_left = kMaxTextPixels / skip;
  std::size_t at = 0;
  while (at <= out.size()) {
    const std::size_t end = std::min(out.find('\n', at), out.size());
    const std::string para = out.substr(at, end - at);
    int w = 0, h = 0;
    if (!para.empty() && TTF_SizeUTF8(f, para.c_str(), &w, &h) != 0) w = 0;
    const long lines = w <= wrap ? 1 : std::min<long>(static_cast<long>(glyph_count(para)), 2L * (w / wrap + 1) + 1);
    if (lines > lines_left) {
      // What of this paragraph fits in the lines left, measured along its one long line.
      int extent = 0, count = 0;
      const long width = lines_left >= 5 ? (lines_left - 3) / 2 * wrap : lines_left >= 1 ? wrap : 0;
      if (width <= 0 || TTF_MeasureUTF8(f, para.c_str(), static_cast<int>(std::min<long>(width, 1L << 30)), &extent, &count) != 0)
        count = 0;
      // A line holds at least one character, so as many characters as lines always fit.
      const long keep = std::max<long>(count, lines_left);
      out.resize(at + prefix_bytes(para, static_cast<std::size_t>(keep)));
      while (!out.empty() && out.back() == '\n') out.pop_back();
      warn_clipped(kTooTall, "it might be taller than 4096 pixels");
      break;
    }
    lines_left -= lines;
    at = end + 1;
  }
  return out;
}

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
  const std::string shown = clip(f, text, wrap);
  if (shown.empty()) return nullptr;
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, shown.c_str(), white, static_cast<Uint32>(wrap));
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
  // Every text of a frame counts towards its glyphs; past them the rest are not drawn this frame.
  if (frame != budget_frame_) {
    budget_frame_ = frame;
    frame_glyphs_ = 0;
  }
  frame_glyphs_ += std::min(glyph_count(text), kMaxTextGlyphs);
  if (frame_glyphs_ > kMaxFrameGlyphs) {
    warn_clipped(kTooMany, "more than 16384 characters on the screen");
    return nullptr;
  }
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
