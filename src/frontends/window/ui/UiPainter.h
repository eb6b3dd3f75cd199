// Draws the laid-out UI over the 3D view: images as (partly filled) rectangles, texts, buttons
// with their pressed and disabled looks, sliders. Adverts draw nothing: no network fills them here.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "frontends/window/gl/Gl.h"
#include "frontends/window/ui/TextCache.h"

namespace engine {
class UiShape;
}

namespace window {

class UiLayout;
class PointerInput;
class TextureCache;

// The last UI item that paints the whole window opaque, or -1: nothing before it shows, the 3D view
// included, so none of that is drawn.
int opaque_cover(const UiLayout& layout, int width, int height);

// The UI item that is a see-through plain colour over the whole window drawn before anything else
// of the UI (a menu's dimming), or -1: the 3D view can take it on as it reaches the window.
int view_tint(const UiLayout& layout, int width, int height);
// That item's colour, or none.
glm::vec4 view_tint_color(const UiLayout& layout, int width, int height);

// Where a text's texture goes in window pixels (x, y, w, h) for its item's rectangle: its box
// aligned in the rectangle on whole pixels, then only its inked part of that box.
glm::vec4 text_quad(const TextCache::Texture& t, Align align, glm::vec4 rect);

// A rounded rectangle in parts, each as left, top, right, bottom: the four corner squares, and the
// cross between them that is wholly inside. None when the cross would not be at full cover (edges
// off whole pixels, a radius under half a pixel) or be empty (a circle): then the whole is drawn as one.
struct RoundedParts {
  struct List {
    glm::vec4 at[4];
    int n = 0;
    bool empty() const { return n == 0; }
    const glm::vec4* begin() const { return at; }
    const glm::vec4* end() const { return at + n; }
  };
  List inside, corners;
};
RoundedParts rounded_parts(glm::vec4 rect, float radius);

class UiPainter {
 public:
  explicit UiPainter(TextureCache& textures);
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  // `view_tinted`: the 3D view took on view_tint's colour, which is then not drawn again.
  void draw(const UiLayout& layout, const PointerInput& pointer, int width, int height, long frame,
            bool view_tinted = false);
  // Builds the programs that draw() with the same arguments will use and that are not built yet,
  // drawing nothing: called before the 3D view's first draw, after which the compiler is let go.
  void prepare(const UiLayout& layout, const PointerInput& pointer, int width, int height, long frame,
               bool view_tinted = false);
  // A line shown over the game until cleared (the store's "Progress cannot be saved").
  void set_notice(std::string line) { notice_ = std::move(line); }

 private:
  // x, y, w, h in window pixels; uv as u0, v0, u1, v1; radius rounds the corners.
  void quad(glm::vec4 rect, glm::vec4 color, GLuint texture, glm::vec4 uv = {0, 0, 1, 1}, float radius = 0.0f);
  // Uses the program with the whole rectangle (frame), colour, texture corners and radius set.
  struct Program;
  void set(Program& p, glm::vec4 frame, glm::vec4 color, glm::vec4 uv, float radius);
  void draw_parts(Program& p, const RoundedParts::List& parts);
  // Draws tris_ (window pixels) through the current program, whose rectangle is the unit one.
  void stream_triangles();
  void text(std::uint64_t key, const std::string& s, float font_size, glm::vec4 color, Align align, glm::vec4 rect,
            bool bold, float scale, long frame);

  // A shape widget as triangles in window pixels, drawn through the same program.
  void shape(const engine::UiShape& sh, glm::vec4 rect, float scale);

  // One program per kind of quad, so a plain colour samples no texture and square corners cost nothing.
  struct Program {
    GLuint id = 0;
    GLint rect = -1, frame = -1, screen = -1, uv = -1, color = -1, radius = -1, tex = -1;
    glm::vec4 last_uv{-1.0f};
  };
  Program make_program(bool textured, bool rounded);
  void use(Program& p);
  // The GL state the UI draws with, over the whole window.
  void begin(int width, int height);

  TextureCache& textures_;
  TextCache texts_;
  std::string notice_;
  Program programs_[4];  // by textured * 2 + rounded
  Program* current_ = nullptr;
  // Under an opaque cover (a loading panel, such as the first frame's) plain quads are drawn by the
  // textured programs with the white texture: the software rasteriser compiles no plain program for
  // the few small quads on it.
  bool plain_textured_ = false;
  // prepare()'s pass through draw(): nothing is drawn, the programs it would use are noted.
  bool dry_ = false;
  unsigned wanted_ = 0;  // bit k: programs_[k]
  glm::vec2 screen_{0.0f};
  GLuint vbo_ = 0;
  GLuint shape_vbo_ = 0;
  std::vector<glm::vec2> tris_;
};

}  // namespace window
