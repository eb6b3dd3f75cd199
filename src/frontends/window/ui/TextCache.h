// Texts drawn by SDL_ttf into textures, one per UI text, made again only when the text, its size,
// alignment or wrap width changes. Drawn white: the UI tints them with the text's colour.
#pragma once
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "frontends/window/gl/Gl.h"

namespace window {

enum class Align { left, center, right };

class TextCache {
 public:
  TextCache();
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  struct Texture {
    GLuint id = 0;
    int width = 0, height = 0;  // the text's whole box, which alignment goes by
    // Only the inked part of the box is in the texture (the margins are see-through and would cost
    // a blend a pixel): where it sits in the box and its size; empty for a text of spaces.
    int ink_x = 0, ink_y = 0, ink_w = 0, ink_h = 0;
  };
  // The texture of `text` for the owner `key` (a UI object's id); null for an empty text or when
  // no font could be opened. `wrap` is the width in pixels at which lines break (0: never).
  const Texture* get(std::uint64_t key, const std::string& text, int pixels, bool bold, Align align, int wrap,
                     long frame);
  // Drops the textures of texts not drawn for a while (their objects are gone or hidden).
  void sweep(long frame);
  // `text` drawn white on clear as ABGR8888 (the caller frees it), or null without a font. Needs
  // no GL context. What would not fit kMaxTextPixels each way (or past kMaxTextGlyphs) is left out,
  // with a warning once a run; a wrap width of 0 or over kMaxTextPixels wraps at kMaxTextPixels.
  SDL_Surface* draw(const std::string& text, int pixels, bool bold, Align align, int wrap);

  static constexpr int kMaxTextPixels = 4096;             // one text's surface, either way
  static constexpr std::size_t kMaxTextGlyphs = 4096;     // characters of one text
  static constexpr std::size_t kMaxFrameGlyphs = 16384;   // characters of all the texts of a frame

 private:
  struct Entry {
    std::string text;
    int pixels = 0, wrap = 0;
    bool bold = false;
    Align align = Align::center;
    long used = 0;
    Texture texture;
  };
  TTF_Font* font(int pixels, bool bold);
  bool render(Entry& e);
  static std::string clip(TTF_Font* f, const std::string& text, int& wrap);

  bool ttf_ = false;
  bool warned_ = false;
  // One font a face, set to each text's size as it is drawn: every size opened as a font of its
  // own held its own copy of the face's tables (some 200 KB each).
  struct Face {
    TTF_Font* font = nullptr;
    bool opened = false;
    int pixels = 0;
  };
  Face faces_[2];  // regular, bold
  std::unordered_map<std::uint64_t, Entry> entries_;
  long budget_frame_ = -1;
  std::size_t frame_glyphs_ = 0;
};

// The whole box and the inked part (see Texture) of a text drawn as ABGR8888.
void ink_bounds(const SDL_Surface& rgba, TextCache::Texture& t);

}  // namespace window
