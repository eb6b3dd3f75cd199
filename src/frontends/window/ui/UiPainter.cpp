// UI drawing: one textured quad per rectangle, in layout order.
#include "frontends/window/ui/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/trigonometric.hpp>
#include <limits>
#include <string>

#include "driving/Driving.h"
#include "engine/ui/Widgets.h"
#include "frontends/window/ui/PointerInput.h"
#include "frontends/window/gl/TextureCache.h"
#include "frontends/window/ui/UiLayout.h"

namespace window {

namespace {

const char* kVertex = R"(
attribute vec2 a_pos;
uniform vec4 u_rect;
uniform vec4 u_frame;
uniform vec2 u_screen;
uniform vec4 u_uv;
varying vec2 v_uv;
varying vec2 v_local;
void main() {
  // u_rect is the part drawn, as its left, top, right and bottom: a corner of the unit square lands
  // exactly on them, so parts that meet leave no seam. u_frame (x, y, width, height) is the whole.
  vec2 p = u_rect.xy * (1.0 - a_pos) + u_rect.zw * a_pos;
  v_local = p - u_frame.xy;
  v_uv = mix(u_uv.xy, u_uv.zw, v_local / u_frame.zw);
  gl_Position = vec4(p.x / u_screen.x * 2.0 - 1.0, 1.0 - p.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

const char* kFragment = R"(
uniform sampler2D u_tex;
uniform vec4 u_color;
uniform vec4 u_frame;
uniform float u_radius;
varying vec2 v_uv;
varying vec2 v_local;
void main() {
#ifdef TEXTURED
  vec4 c = texture2D(u_tex, v_uv) * u_color;
#else
  vec4 c = u_color;
#endif
#ifdef ROUNDED
  vec2 half_size = u_frame.zw * 0.5;
  vec2 q = abs(v_local - half_size) - (half_size - vec2(u_radius));
  float d = length(max(q, 0.0)) - u_radius;
  c.a *= clamp(0.5 - d, 0.0, 1.0);
#endif
  gl_FragColor = c;
}
)";

// Tints as UI toolkits give a button: hovered or pressed darker, disabled faded.
constexpr glm::vec4 kPressed{0.78f, 0.78f, 0.78f, 1.0f};
constexpr glm::vec4 kDisabled{0.78f, 0.78f, 0.78f, 0.5f};
constexpr glm::vec4 kButtonPlate{0.16f, 0.42f, 0.82f, 0.95f};

Align align_of(const std::string& a) {
  if (a == "left") return Align::left;
  if (a == "right") return Align::right;
  return Align::center;
}

// A held drive control lights up, nearer white and nearly opaque, so it shows under a thumb.
glm::vec4 held_look(glm::vec4 c) { return {glm::mix(glm::vec3(c), glm::vec3(1.0f), 0.35f), std::max(c.a, 0.85f)}; }

// Keys for the texts the painter makes itself, away from any object id.
constexpr std::uint64_t kOwnKey = std::numeric_limits<std::uint64_t>::max() - 8;

}  // namespace

glm::vec4 text_quad(const TextCache::Texture& t, Align align, glm::vec4 rect) {
  const float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
  float x = rect.x + (rect.z - w) * 0.5f;
  if (align == Align::left) x = rect.x;
  if (align == Align::right) x = rect.x + rect.z - w;
  const float y = rect.y + (rect.w - h) * 0.5f;
  // Whole pixels keep the glyphs sharp: the texture's texels fall on the window's pixels.
  return {std::round(x) + static_cast<float>(t.ink_x), std::round(y) + static_cast<float>(t.ink_y),
          static_cast<float>(t.ink_w), static_cast<float>(t.ink_h)};
}

RoundedParts rounded_parts(glm::vec4 rect, float radius) {
  RoundedParts parts;
  // The cross is at full cover only where every pixel centre is half a pixel or more inside the
  // outline: with edges on whole pixels and a radius of half a pixel or more.
  auto whole = [](float v) { return std::floor(v) == v; };
  if (radius < 0.5f || !whole(rect.x) || !whole(rect.y) || !whole(rect.x + rect.z) || !whole(rect.y + rect.w))
    return parts;
  radius = std::min(radius, std::min(rect.z, rect.w) * 0.5f);
  const float x[4] = {rect.x, rect.x + radius, rect.x + rect.z - radius, rect.x + rect.z};
  const float y[4] = {rect.y, rect.y + radius, rect.y + rect.w - radius, rect.y + rect.w};
  auto add = [](RoundedParts::List& to, glm::vec4 e) {
    if (e.z > e.x && e.w > e.y) to.at[to.n++] = e;
  };
  add(parts.inside, {x[1], y[0], x[2], y[3]});
  add(parts.inside, {x[0], y[1], x[1], y[2]});
  add(parts.inside, {x[2], y[1], x[3], y[2]});
  add(parts.corners, {x[0], y[0], x[1], y[1]});
  add(parts.corners, {x[2], y[0], x[3], y[1]});
  add(parts.corners, {x[0], y[2], x[1], y[3]});
  add(parts.corners, {x[2], y[2], x[3], y[3]});
  if (parts.inside.empty()) parts.corners.n = 0;  // a circle: all corners, nothing saved by cutting it up
  return parts;
}

namespace {

bool full_window(glm::vec4 r, int width, int height) {
  return r.x <= 0.0f && r.y <= 0.0f && r.x + r.z >= static_cast<float>(width) && r.y + r.w >= static_cast<float>(height);
}

// A plain colour over the whole of its rectangle, with no rounding or texels of its own.
bool plain_panel(const UiItem& it) {
  if (!it.image || it.button || it.drive || it.slider || !it.image->texture.empty()) return false;
  return !(it.image->filled && it.image->fill() < 1.0f);
}

}  // namespace

int opaque_cover(const UiLayout& layout, int width, int height) {
  const auto& items = layout.items();
  for (std::size_t k = items.size(); k-- > 0;) {
    const UiItem& it = items[k];
    if (plain_panel(it) && it.image->color.a * it.alpha >= 1.0f && full_window(it.rect, width, height))
      return static_cast<int>(k);
  }
  return -1;
}

int view_tint(const UiLayout& layout, int width, int height) {
  if (opaque_cover(layout, width, height) >= 0) return -1;
  const auto& items = layout.items();
  for (std::size_t k = 0; k < items.size(); ++k) {
    const UiItem& it = items[k];
    if (!it.image && !it.text && !it.button && !it.drive && !it.slider && !it.shape) continue;  // draws nothing
    const float a = it.image ? it.image->color.a * it.alpha : 0.0f;
    if (!plain_panel(it) || a <= 0.0f || a >= 1.0f || !full_window(it.rect, width, height)) return -1;
    return static_cast<int>(k);
  }
  return -1;
}

glm::vec4 view_tint_color(const UiLayout& layout, int width, int height) {
  const int k = view_tint(layout, width, height);
  if (k < 0) return glm::vec4(0.0f);
  const UiItem& it = layout.items()[static_cast<std::size_t>(k)];
  return it.image->color * glm::vec4(1.0f, 1.0f, 1.0f, it.alpha);
}

UiPainter::Program UiPainter::make_program(bool textured, bool rounded) {
  const std::string head = std::string("#version 120\n") + (textured ? "#define TEXTURED\n" : "") +
                           (rounded ? "#define ROUNDED\n" : "");
  const std::string vs = head + kVertex, fs = head + kFragment;
  const char* attributes[] = {"a_pos"};
  Program p;
  p.id = gl::build_program(vs.c_str(), fs.c_str(), attributes, 1);
  p.rect = gl::GetUniformLocation(p.id, "u_rect");
  p.frame = gl::GetUniformLocation(p.id, "u_frame");
  p.screen = gl::GetUniformLocation(p.id, "u_screen");
  p.uv = gl::GetUniformLocation(p.id, "u_uv");
  p.color = gl::GetUniformLocation(p.id, "u_color");
  p.radius = gl::GetUniformLocation(p.id, "u_radius");
  p.tex = gl::GetUniformLocation(p.id, "u_tex");
  return p;
}

void UiPainter::use(Program& p) {
  if (current_ == &p) return;
  if (!p.id) {
    // Made on first use: a menu without rounded corners never compiles that kind.
    const auto k = static_cast<int>(&p - programs_);
    p = make_program(k >= 2, k % 2 == 1);
    gl::UseProgram(p.id);
    gl::Uniform2f(p.screen, screen_.x, screen_.y);
    gl::Uniform1i(p.tex, 0);
  }
  gl::UseProgram(p.id);
  current_ = &p;
}

UiPainter::UiPainter(TextureCache& textures) : textures_(textures) {
  const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
  gl::GenBuffers(1, &vbo_);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl::BufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  gl::GenBuffers(1, &shape_vbo_);
}

UiPainter::~UiPainter() {
  gl::DeleteBuffers(1, &vbo_);
  gl::DeleteBuffers(1, &shape_vbo_);
  for (Program& p : programs_)
    if (p.id) gl::DeleteProgram(p.id);
}

void UiPainter::set(Program& p, glm::vec4 frame, glm::vec4 color, glm::vec4 uv, float radius) {
  use(p);
  gl::Uniform4f(p.frame, frame.x, frame.y, frame.z, frame.w);
  if (p.uv >= 0 && uv != p.last_uv) {
    gl::Uniform4f(p.uv, uv.x, uv.y, uv.z, uv.w);
    p.last_uv = uv;
  }
  gl::Uniform4f(p.color, color.r, color.g, color.b, color.a);
  if (p.radius >= 0) gl::Uniform1f(p.radius, radius);
}

void UiPainter::quad(glm::vec4 rect, glm::vec4 color, GLuint texture, glm::vec4 uv, float radius) {
  if (rect.z <= 0.0f || rect.w <= 0.0f || color.a <= 0.0f) return;
  const bool textured = texture != textures_.white() || plain_textured_;
  radius = std::min(radius, std::min(rect.z, rect.w) * 0.5f);
  if (dry_) {
    const unsigned plain_bit = textured ? 4u : 1u;
    if (radius <= 0.0f)
      wanted_ |= plain_bit;
    else
      wanted_ |= plain_bit << 1 | (rounded_parts(rect, radius).corners.empty() ? 0u : plain_bit);
    return;
  }
  if (textured) glBindTexture(GL_TEXTURE_2D, texture);
  Program& plain = programs_[textured ? 2 : 0];
  const glm::vec4 edges{rect.x, rect.y, rect.x + rect.z, rect.y + rect.w};
  if (radius <= 0.0f) {
    set(plain, rect, color, uv, 0.0f);
    gl::Uniform4f(plain.rect, edges.x, edges.y, edges.z, edges.w);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return;
  }
  Program& round = programs_[textured ? 3 : 1];
  const RoundedParts parts = rounded_parts(rect, radius);
  if (parts.corners.empty()) {
    set(round, rect, color, uv, radius);
    gl::Uniform4f(round.rect, edges.x, edges.y, edges.z, edges.w);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return;
  }
  // The distance to the outline is worked out only in the corners; the cross between them is
  // wholly inside, where it would come to full cover anyway.
  set(plain, rect, color, uv, 0.0f);
  draw_parts(plain, parts.inside);
  set(round, rect, color, uv, radius);
  draw_parts(round, parts.corners);
}

void UiPainter::draw_parts(Program& p, const RoundedParts::List& parts) {
  tris_.clear();
  for (const glm::vec4& e : parts) {
    const glm::vec2 a(e.x, e.y), b(e.z, e.y), c(e.x, e.w), d(e.z, e.w);
    for (const glm::vec2 v : {a, b, c, b, d, c}) tris_.push_back(v);
  }
  // A unit rectangle places the vertices at their own window pixels.
  gl::Uniform4f(p.rect, 0.0f, 0.0f, 1.0f, 1.0f);
  stream_triangles();
}

void UiPainter::stream_triangles() {
  gl::BindBuffer(GL_ARRAY_BUFFER, shape_vbo_);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(tris_.size() * sizeof(glm::vec2)), tris_.data(), GL_STREAM_DRAW);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(tris_.size()));
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
}

void UiPainter::text(std::uint64_t key, const std::string& s, float font_size, glm::vec4 color, Align align,
                     glm::vec4 rect, bool bold, float scale, long frame) {
  if (dry_) {
    if (!s.empty() && color.a > 0.0f) wanted_ |= 4u;  // a texture of its own, square
    return;
  }
  const int pixels = static_cast<int>(std::lround(font_size * scale));
  const int wrap = static_cast<int>(std::lround(std::max(rect.z, 0.0f)));
  const TextCache::Texture* t = texts_.get(key, s, pixels, bold, align, wrap, frame);
  if (!t || t->ink_w <= 0) return;
  quad(text_quad(*t, align, rect), color, t->id);
}

void UiPainter::shape(const engine::UiShape& sh, glm::vec4 rect, float scale) {
  if (sh.color.a <= 0.0f) return;
  if (dry_) {
    wanted_ |= 1u;
    return;
  }
  tris_.clear();
  const glm::vec2 origin(rect.x, rect.y), size(rect.z, rect.w);
  auto at = [&](glm::vec2 p) { return origin + p * size; };
  auto tri = [&](glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    tris_.push_back(a);
    tris_.push_back(b);
    tris_.push_back(c);
  };
  auto disc = [&](glm::vec2 c, glm::vec2 r, int n) {
    for (int i = 0; i < n; ++i) {
      const float a0 = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
      const float a1 = 6.2831853f * static_cast<float>(i + 1) / static_cast<float>(n);
      tri(c, c + r * glm::vec2(std::cos(a0), std::sin(a0)), c + r * glm::vec2(std::cos(a1), std::sin(a1)));
    }
  };
  if (sh.kind == "arrow") {
    // A head over a shaft, pointing up.
    tri(at({0.5f, 0.0f}), at({1.0f, 0.55f}), at({0.0f, 0.55f}));
    tri(at({0.32f, 0.55f}), at({0.68f, 0.55f}), at({0.68f, 1.0f}));
    tri(at({0.32f, 0.55f}), at({0.68f, 1.0f}), at({0.32f, 1.0f}));
  } else if (sh.kind == "disc") {
    disc(at({0.5f, 0.5f}), size * 0.5f, 28);
  } else if (sh.kind == "polyline") {
    const float half = std::max(sh.width * scale * 0.5f, 0.5f);
    for (std::size_t i = 0; i + 1 < sh.points.size(); ++i) {
      const glm::vec2 a = at(sh.points[i]), b = at(sh.points[i + 1]);
      const glm::vec2 d = b - a;
      const float len = std::sqrt(d.x * d.x + d.y * d.y);
      if (len <= 0.0f) continue;
      const glm::vec2 n = glm::vec2(-d.y, d.x) / len * half;
      tri(a + n, b + n, b - n);
      tri(a + n, b - n, a - n);
    }
    // Round joints, so bends have no notches.
    for (std::size_t i = 1; i + 1 < sh.points.size(); ++i) disc(at(sh.points[i]), glm::vec2(half), 8);
  } else {
    for (std::size_t i = 1; i + 1 < sh.points.size(); ++i) tri(at(sh.points[0]), at(sh.points[i]), at(sh.points[i + 1]));
  }
  if (tris_.empty()) return;
  if (sh.angle != 0.0f) {
    const glm::vec2 c = origin + size * 0.5f;
    const float a = glm::radians(sh.angle), cs = std::cos(a), sn = std::sin(a);
    for (glm::vec2& p : tris_) {
      const glm::vec2 d = p - c;
      p = c + glm::vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
    }
  }
  // The quad program with a unit rectangle places the vertices at their own window pixels.
  Program& p = programs_[0];
  set(p, {0.0f, 0.0f, 1.0f, 1.0f}, sh.color, {0, 0, 1, 1}, 0.0f);
  gl::Uniform4f(p.rect, 0.0f, 0.0f, 1.0f, 1.0f);
  stream_triangles();
}

void UiPainter::prepare(const UiLayout& layout, const PointerInput& pointer, int width, int height, long frame,
                        bool view_tinted) {
  if (std::all_of(std::begin(programs_), std::end(programs_), [](const Program& p) { return p.id != 0; })) return;
  dry_ = true;
  wanted_ = 0;
  draw(layout, pointer, width, height, frame, view_tinted);
  dry_ = false;
  for (Program& p : programs_)
    if (wanted_ & 1u << (&p - programs_)) use(p);
  current_ = nullptr;
}

void UiPainter::begin(int width, int height) {
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // Blending stays on throughout: switching it off for the few small opaque quads would make the
  // software rasteriser compile another shader for them.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const glm::vec2 screen(static_cast<float>(width), static_cast<float>(height));
  for (Program& p : programs_) {
    if (screen != screen_ && p.id) {
      gl::UseProgram(p.id);
      gl::Uniform2f(p.screen, screen.x, screen.y);
      gl::Uniform1i(p.tex, 0);
    }
    p.last_uv = glm::vec4(-1.0f);
  }
  screen_ = screen;
  current_ = nullptr;
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl::EnableVertexAttribArray(0);
  for (GLuint a = 1; a < 3; ++a) gl::DisableVertexAttribArray(a);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
}

void UiPainter::draw(const UiLayout& layout, const PointerInput& pointer, int width, int height, long frame,
                     bool view_tinted) {
  if (!dry_) begin(width, height);
  const float scale = layout.scale();
  const GLuint white = textures_.white();

  const auto& items = layout.items();
  // A cover is a plain colour over the whole window: a clear paints it for a fraction of a quad's cost.
  const int cover = opaque_cover(layout, width, height);
  plain_textured_ = cover >= 0;
  const int tinted = view_tinted ? view_tint(layout, width, height) : -1;
  if (cover >= 0 && !dry_) {
    const glm::vec4 c = items[static_cast<std::size_t>(cover)].image->color;
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Sent at once: a software rasteriser fills the window on its own threads meanwhile (in the
    // first frame, while the UI's program is compiled), not all at the swap.
    glFlush();
  }
  for (std::size_t k = static_cast<std::size_t>(std::max(cover, 0)); k < items.size(); ++k) {
    const UiItem& it = items[k];
    glm::vec4 tint(1.0f);
    float radius = 0.0f;
    if (it.button || it.drive) {
      radius = 10.0f * scale;
      if (it.button && !it.button->interactable)
        tint = kDisabled;
      else if ((it.button && pointer.is_pressed(it.id, layout)))
        tint = kPressed;
    }
    const bool drive_down = it.drive && driving::drive_lit(*it.drive);
    if (it.backdrop.a > 0.0f) quad(it.rect, it.backdrop, white);
    if (it.image && (static_cast<int>(k) == cover || static_cast<int>(k) == tinted)) {
      // cleared above, or laid over the 3D view as it reached the window
    } else if (it.image) {
      const engine::Image& im = *it.image;
      glm::vec4 r = it.rect;
      glm::vec4 uv{0, 0, 1, 1};
      if (im.filled) {
        r.z *= im.fill();
        uv.z = im.fill();
      }
      const glm::vec4 fade(1.0f, 1.0f, 1.0f, it.alpha);
      quad(r, (drive_down ? held_look(im.color) : im.color * tint) * fade, textures_.get(im.texture), uv, radius);
    } else if (it.button || it.drive) {
      quad(it.rect, kButtonPlate * tint, white, {0, 0, 1, 1}, radius);
    }
    if (it.shape) shape(*it.shape, it.rect, scale);
    if (it.slider) {
      const engine::Slider& s = *it.slider;
      const float span = s.max_value - s.min_value;
      const float t = span != 0.0f ? std::clamp((s.value() - s.min_value) / span, 0.0f, 1.0f) : 0.0f;
      const glm::vec4 r = it.rect;
      const float track_h = std::max(4.0f, r.w * 0.3f);
      const glm::vec4 track{r.x, r.y + (r.w - track_h) * 0.5f, r.z, track_h};
      if (!it.image) quad(track, {0.15f, 0.15f, 0.18f, 0.85f}, white, {0, 0, 1, 1}, track_h * 0.5f);
      quad({track.x, track.y, track.z * t, track.w}, {0.3f, 0.72f, 1.0f, 1.0f}, white, {0, 0, 1, 1}, track_h * 0.5f);
      const float knob = slider_knob(r);
      quad({r.x + r.z * t - knob * 0.5f, r.y + (r.w - knob) * 0.5f, knob, knob}, {0.97f, 0.97f, 0.97f, 1.0f}, white,
           {0, 0, 1, 1}, knob * 0.5f);
    }
    if (it.text) {
      const engine::Text& tx = *it.text;
      // Button labels and titles in bold, as menus set them.
      const bool bold = tx.font_size >= 40.0f || (it.handler >= 0 && layout.items()[static_cast<std::size_t>(it.handler)].button);
      glm::vec4 c = tx.color;
      if (it.handler >= 0) {
        const UiItem& h = layout.items()[static_cast<std::size_t>(it.handler)];
        // Faded less than its plate: still 4.5:1 on the game's cards, so a locked level reads.
        if (h.button && !h.button->interactable) c.a *= 0.7f;
      }
      text(it.id, tx.text, tx.font_size, c, align_of(tx.align), it.rect, bold, scale, frame);
    }
  }

  // What a cut that just went off leaves: black clearing over everything.
  if (layout.veil() > 0.0f)
    quad({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, {0.0f, 0.0f, 0.0f, layout.veil()}, white);
  const glm::vec2 canvas = layout.canvas();
  // The store's line for the player (progress that cannot be saved), over everything at the bottom.
  if (!notice_.empty()) {
    const glm::vec4 r = layout.to_window({canvas.x * 0.5f - 330.0f, canvas.y - 64.0f, 660.0f, 44.0f});
    quad(r, {0.55f, 0.12f, 0.1f, 0.88f}, white, {0, 0, 1, 1}, 8.0f * scale);
    text(kOwnKey, notice_, 24.0f, {1.0f, 1.0f, 1.0f, 1.0f}, Align::center, r, true, scale, frame);
  }
  if (dry_) return;
  if (frame % 60 == 0) texts_.sweep(frame);
  glDisable(GL_BLEND);
}

}  // namespace window
