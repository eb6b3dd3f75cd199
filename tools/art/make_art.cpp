// Generates the menus' images of data/images/ from code: the BUSLINE logo, the garage's poster and
// the button icons.
//   busline_art OUT_DIR        writes OUT_DIR/logo.png, OUT_DIR/poster.png and OUT_DIR/icons/NAME.png
//   busline_art --check DIR    exits 1, naming each image in DIR that is not this program's output
// Shapes are signed distance fields (negative inside), so every edge is anti-aliased at any size.
// Icons are white on transparent with a soft shadow: the scene's Image colour tints them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;
using glm::vec2;
using glm::vec4;

namespace {

constexpr float kPi = 3.14159265f;
using Sdf = std::function<float(vec2)>;

// ---- distance functions, in the image's design units (y down) ----

float circle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }

// Works on a core shrunk by `round` and then grows it back, so `half` is the full half size,
// rounding included. With half {150, 44} and round 18 the core is {132, 26}; a point 150 right of
// the centre has q = (18, -26), so the result is 18 + 0 - 18 = 0, on the edge. `round` must not
// exceed the smaller half size; when equal to it, as for the road, the ends become half circles.
float box(vec2 p, vec2 c, vec2 half, float round = 0.0f) {
  const vec2 q = glm::abs(p - c) - (half - vec2(round));
  // Outside the core the first term is the distance and the second is 0; inside, the first is 0
  // and the second is the negative depth to the nearest side.
  return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - round;
}

// Unsigned distance to the centre line. It gains an inside only when the caller subtracts a half
// width.
float segment(vec2 p, vec2 a, vec2 b) {
  const vec2 pa = p - a, ba = b - a;
  // h is the position of the nearest point along the line, clamped so that points past an end
  // measure to that end. The 1e-6 floor avoids 0 / 0 when a and b coincide, and the result is then
  // the distance to a.
  const float h = glm::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-6f), 0.0f, 1.0f);
  return glm::length(pa - ba * h);
}

// Distance to a circular arc from angle a0 to a1 (degrees, 0 right, 90 down, a1 > a0).
float arc(vec2 p, vec2 c, float r, float a0, float a1) {
  // Unsigned like segment(), so callers subtract half the stroke width.
  const vec2 d = p - c;
  float ang = std::atan2(d.y, d.x) * 180.0f / kPi;
  // t is how far p lies past a0, brought into 0 to 360. The 720 keeps the fmod argument positive
  // for the start angles used here. For the arc from 90 to 335, a point straight up has ang = -90,
  // so t = 540 mod 360 = 180, which is within the span of 245.
  float t = std::fmod(ang - a0 + 720.0f, 360.0f);
  if (t <= a1 - a0) return std::abs(glm::length(d) - r);
  auto at = [&](float a) { return c + r * vec2(std::cos(a * kPi / 180.0f), std::sin(a * kPi / 180.0f)); };
  // Beyond the span the nearest point is one of the two ends, which gives the stroke round caps
  // once a width is subtracted.
  return std::min(glm::length(p - at(a0)), glm::length(p - at(a1)));
}

// Signed distance to a simple polygon (any winding).
float polygon(vec2 p, const std::vector<vec2>& v) {
  // Squared distances are compared in the loop and the root is taken once at the end. The list
  // must not be empty, and neighbouring points must differ, since each edge is divided by its
  // squared length.
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0f;
  // j trails i by one and starts at the last point, so the closing edge is covered and callers do
  // not repeat the first point.
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const vec2 e = v[j] - v[i], w = p - v[i];
    const vec2 b = w - e * glm::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    // Counts the edges crossed by a horizontal ray from p, flipping the sign at each, so an odd
    // count leaves s at -1, inside. Pairing >= with < counts a vertex exactly at p's height for
    // one of its two edges, not both. An edge going either way flips the sign, which is why
    // winding does not matter.
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// With y down, a positive angle turns clockwise: (1, 0) by 90 gives (0, 1), which is below. Shapes
// rotate the sample point, so the drawn shape turns the opposite way.
vec2 rotate(vec2 p, float degrees) {
  const float a = degrees * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// A polyline stroked `r` wide each side, with round ends and joints.
float stroke(vec2 p, const std::vector<vec2>& pts, float r) {
  // The union of the segments' distances. With fewer than two points the loop does not run and the
  // huge start value paints nothing.
  float d = 1e9f;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) d = std::min(d, segment(p, pts[i], pts[i + 1]));
  return d - r;
}

// ---- the stroke font of the logo (and the coin's B): capitals 150 units high, y down ----

struct Stroke {
  // glyph_distance() picks the kind by whether this is empty, so a stroke with points has its arc
  // fields ignored.
  std::vector<vec2> line;  // a polyline, or empty for an arc
  vec2 c{0.0f};
  // Radius in glyph units and angles in degrees, under the same rule as arc(): a1 greater than a0.
  float r = 0.0f, a0 = 0.0f, a1 = 0.0f;
};
struct Glyph {
  float width;  // of the centre lines
  std::vector<Stroke> strokes;
};

Stroke line(std::vector<vec2> pts) { return {std::move(pts), {}, 0, 0, 0}; }
Stroke bow(vec2 c, float r, float a0, float a1) { return {{}, c, r, a0, a1}; }

const std::map<char, Glyph>& glyphs() {
  // Q is the radius and the centre height of a half-height bowl: B's bows at Q and 3 * Q span 0 to
  // 75 and 75 to 150. The S uses Q + 1, so its upper bow ends at y = 76 and its lower one starts
  // at y = 74, close enough for the stroke width to join them.
  constexpr float H = 150.0f, Q = H / 4.0f;
  // Built on the first call and kept, so references into it stay valid. It holds just the letters
  // of the logo, and at() throws for a character without an entry, so new text needs its glyphs
  // added here.
  static const std::map<char, Glyph> g = {
      {'B', {82, {line({{42, 0}, {0, 0}, {0, H}, {44, H}}), line({{0, H / 2}, {44, H / 2}}), bow({42, Q}, Q, -90, 90),
                  bow({44, 3 * Q}, Q, -90, 90)}}},
      {'U', {80, {line({{0, 0}, {0, H - 40}}), line({{80, 0}, {80, H - 40}}), bow({40, H - 40}, 40, 0, 180)}}},
      {'S', {78, {bow({39, Q}, Q + 1, 90, 335), bow({39, 3 * Q}, Q + 1, -90, 155)}}},
      {'L', {70, {line({{0, 0}, {0, H}, {70, H}})}}},
      {'I', {0, {line({{0, 0}, {0, H}})}}},
      {'N', {80, {line({{0, H}, {0, 0}, {80, H}, {80, 0}})}}},
      {'E', {70, {line({{70, 0}, {0, 0}, {0, H}, {70, H}}), line({{0, H / 2}, {54, H / 2}})}}},
  };
  return g;
}

// Distance to the centre lines, not to the ink: the caller subtracts the stroke's half width. p is
// relative to the glyph's top left corner.
float glyph_distance(vec2 p, const Glyph& g) {
  float d = 1e9f;
  for (const Stroke& s : g.strokes)
    if (s.line.empty())
      d = std::min(d, arc(p, s.c, s.r, s.a0, s.a1));
    else
      for (std::size_t i = 0; i + 1 < s.line.size(); ++i) d = std::min(d, segment(p, s.line[i], s.line[i + 1]));
  return d;
}

// ---- painting ----

// Premultiplied RGBA in floats while painting; written straight (not premultiplied) as PNG.
struct Canvas {
  // Members are initialised in declaration order and px takes its size from w and h, so they must
  // stay above it.
  int w, h;
  float scale;  // pixels per design unit
  std::vector<vec4> px;
  // The scale comes from the width alone, and the design height follows from it: 1024 x 400 pixels
  // at 1100 units wide gives 0.931 pixels a unit and a height of about 430 units.
  Canvas(int width, int height, float design_width)
      : w(width), h(height), scale(static_cast<float>(width) / design_width), px(static_cast<std::size_t>(w * h), vec4(0.0f)) {}

  // Paints where d < 0 with `color(p)`; `soft` widens the edge (in design units) for shadows and glows.
  void paint(const Sdf& d, const std::function<vec4(vec2)>& color, float soft = 0.0f) {
    // The edge is at least one pixel wide, measured in design units like the distances. At the
    // logo's scale that is 1 / 0.931 = 1.07 units.
    const float edge = std::max(1.0f / scale, soft);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Samples at the pixel's centre, hence the 0.5, and converts it to design units.
        const vec2 p((static_cast<float>(x) + 0.5f) / scale, (static_cast<float>(y) + 0.5f) / scale);
        // Cover is one half on the edge itself and reaches 0 and 1 half an edge width outside and
        // inside. With soft = 14 it fades from 7 units outside to 7 units inside.
        const float cover = glm::clamp(0.5f - d(p) / edge, 0.0f, 1.0f);
        if (cover <= 0.0f) continue;
        vec4 c = color(p);
        c.a *= cover;
        vec4& dst = px[static_cast<std::size_t>(y * w + x)];
        // Standard "over" blending with premultiplied colour: each call lies on top of what is
        // already there, so the order of paint calls is the order of the layers.
        dst = vec4(vec3_of(c) * c.a, c.a) + dst * (1.0f - c.a);
      }
  }
  void paint(const Sdf& d, vec4 color, float soft = 0.0f) {
    paint(d, [color](vec2) { return color; }, soft);
  }
  static glm::vec3 vec3_of(vec4 c) { return {c.r, c.g, c.b}; }

  // Straight RGBA bytes; fully clear pixels take `bleed`, so filtering at edges blends towards it.
  std::vector<unsigned char> bytes(glm::vec3 bleed) const {
    std::vector<unsigned char> out(static_cast<std::size_t>(w * h) * 4);
    for (std::size_t i = 0; i < px.size(); ++i) {
      const vec4 c = px[i];
      // Undoes the premultiplying. Alpha 0 has no colour to recover and would divide by zero, so
      // those pixels take `bleed`.
      const glm::vec3 rgb = c.a > 0.0f ? vec3_of(c) / c.a : bleed;
      // Rounding in the division can leave a channel slightly above 1, which would wrap round when
      // stored in a byte.
      const vec4 s = glm::clamp(vec4(rgb, c.a), vec4(0.0f), vec4(1.0f));
      for (int k = 0; k < 4; ++k) out[i * 4 + static_cast<std::size_t>(k)] = static_cast<unsigned char>(std::lround(s[k] * 255.0f));
    }
    return out;
  }
};

// rgba holds w * h * 4 bytes, row by row from the top without padding, as both write() and check()
// assume. `file` uses forward slashes, because check() matches it against generic path strings.
struct Art {
  std::string file;  // relative to the output folder
  int w, h;
  std::vector<unsigned char> rgba;
};

const vec4 kNavy(0.06f, 0.1f, 0.2f, 1.0f);
const vec4 kShadow(0.0f, 0.0f, 0.0f, 0.45f);

// Moves the shape by +by, by sampling it at p - by. f is copied into the result, but what f itself
// captured by reference must still be alive when the result is called.
Sdf shifted(const Sdf& f, vec2 by) {
  return [f, by](vec2 p) { return f(p - by); };
}

// A blue bus side on, facing right, 300 x 136 units about `bus_c`, with its shadow and outline.
void paint_bus(Canvas& cv, vec2 bus_c) {
  auto bus_body = [&](vec2 p) { return box(p, bus_c, {150, 44}, 18); };
  // Five windows with centres 48 apart, from -110 to 82, each 38 wide, leaving gaps of 10; a
  // sixth, at 128, sits at the front.
  auto bus_windows = [&](vec2 p) {
    float d = 1e9f;
    for (int k = 0; k < 5; ++k) d = std::min(d, box(p, bus_c + vec2(-110.0f + 48.0f * static_cast<float>(k), -12), {19, 18}, 5));
    return std::min(d, box(p, bus_c + vec2(128, -12), {18, 18}, 5));
  };
  auto wheels = [&](vec2 p) { return std::min(circle(p, bus_c + vec2(-90, 44), 24), circle(p, bus_c + vec2(90, 44), 24)); };
  auto hubs = [&](vec2 p) { return std::min(circle(p, bus_c + vec2(-90, 44), 9), circle(p, bus_c + vec2(90, 44), 9)); };

  const vec4 navy = kNavy, shadow = kShadow;
  cv.paint(shifted(bus_body, {6, 9}), shadow, 14);
  // The union of body and wheels grown by 7 units. The fills painted later cover all but a navy
  // rim of that width, so this has to come before them.
  cv.paint([&](vec2 p) { return std::min(bus_body(p), wheels(p)) - 7; }, navy);
  cv.paint(bus_body, [&](vec2 p) {
    // t runs from 0 at the body's top edge, 44 above the centre, to 1 at its bottom edge.
    const float t = glm::clamp((p.y - bus_c.y + 44.0f) / 88.0f, 0.0f, 1.0f);
    return glm::mix(vec4(0.35f, 0.75f, 1.0f, 1), vec4(0.1f, 0.45f, 0.85f, 1), t);
  });
  cv.paint([&](vec2 p) { return box(p, bus_c + vec2(0, 20), {150, 4}); }, vec4(1, 1, 1, 0.85f));
  cv.paint(bus_windows, vec4(0.08f, 0.14f, 0.26f, 1));
  // max() intersects two shapes, here the windows and everything above bus_c.y - 20. The windows
  // start at -30, so the sheen covers their top 10 units.
  cv.paint([&](vec2 p) { return std::max(bus_windows(p), p.y - bus_c.y + 20.0f); }, vec4(1, 1, 1, 0.18f));
  cv.paint([&](vec2 p) { return circle(p, bus_c + vec2(143, 20), 6); }, vec4(1.0f, 0.95f, 0.6f, 1));
  cv.paint(wheels, vec4(0.1f, 0.1f, 0.12f, 1));
  cv.paint(hubs, vec4(0.8f, 0.82f, 0.86f, 1));
}

// ---- the logo: BUSLINE in a rounded, leaning stroke font over a road, with a bus on it ----

Art logo() {
  // Drawn on a design canvas of 1100 x 430 units, so the letters keep a margin for their outline.
  constexpr float W = 1100.0f, dy = 30.0f;
  Canvas cv(1024, 400, W);
  const std::string text = "BUSLINE";
  constexpr float r = 22.0f, gap = 24.0f, top = 40.0f + dy, lean = 0.2f;
  float total = 0.0f;
  // Each letter takes its centre-line width, half a stroke on both sides and a gap: the widths sum
  // to 460, plus 7 * 68 = 936, less the last gap = 912.
  for (char ch : text) total += glyphs().at(ch).width + 2 * r + gap;
  total -= gap;
  // Centres the text together with the 30 units that the lean adds at the top. x0 is the first
  // centre line, so half a stroke is added: (1100 - 912 - 30) / 2 + 22 = 101.
  const float x0 = (W - total - 150.0f * lean) * 0.5f + r;
  auto letters = [&](vec2 p) {
    // Unlean the point: the letters lean right, more at the top.
    vec2 q(p.x - (top + 150.0f - p.y) * lean, p.y);
    float d = 1e9f, x = x0;
    for (char ch : text) {
      const Glyph& g = glyphs().at(ch);
      d = std::min(d, glyph_distance(q - vec2(x, top), g));
      // This advance must match the one summed into `total`, or the text is no longer centred.
      x += g.width + 2 * r + gap;
    }
    return d - r;
  };
  // The road: a band under the letters with dashes.
  const float road_y = 298.0f + dy;
  auto road = [&](vec2 p) { return box(p, {W / 2, road_y}, {W / 2 - 40, 26}, 26); };
  auto dashes = [&](vec2 p) {
    const float period = 70.0f;
    // The centre of the 70-unit cell that p lies in, so one box repeats without a loop: p.x = 100
    // falls in the cell from 70 to 140, with its centre at 105.
    const float cx = std::floor(p.x / period) * period + period / 2;
    // Intersecting with the road shrunk by 8 trims the dashes near the road's rounded ends.
    return std::max(box(p, {cx, road_y}, {18, 4}, 4), road(p) + 8.0f);
  };
  const vec4 navy = kNavy, shadow = kShadow;
  // Shadows, outlines, then fills, so each outline frames its own shape.
  cv.paint(shifted(road, {6, 9}), shadow, 14);
  cv.paint([&](vec2 p) { return road(p) - 6; }, navy);
  cv.paint(road, vec4(0.2f, 0.22f, 0.26f, 1));
  cv.paint(dashes, vec4(1.0f, 0.85f, 0.3f, 1));
  // The bus, side on, driving left to right on the road's right part.
  const vec2 bus_c(765, 248 + dy);
  // The wheels reach 68 below the centre, to y = 346, which is inside the road band from 302 to
  // 354.
  paint_bus(cv, bus_c);
  // Speed lines behind the bus.
  cv.paint([&](vec2 p) { return stroke(p, {bus_c + vec2(-230, -22), bus_c + vec2(-170, -22)}, 4); }, vec4(1, 1, 1, 0.7f));
  cv.paint([&](vec2 p) { return stroke(p, {bus_c + vec2(-260, 2), bus_c + vec2(-174, 2)}, 4); }, vec4(1, 1, 1, 0.7f));
  cv.paint([&](vec2 p) { return stroke(p, {bus_c + vec2(-220, 26), bus_c + vec2(-172, 26)}, 4); }, vec4(1, 1, 1, 0.7f));
  // The letters over it all.
  cv.paint(shifted(letters, {8, 11}), shadow, 16);
  cv.paint([&](vec2 p) { return letters(p) - 11; }, navy);
  // Grown by 4 over the navy grown by 11, this leaves 7 units of navy showing. The gradient fill
  // then covers all but a pale rim of 4 units.
  cv.paint([&](vec2 p) { return letters(p) - 4; }, vec4(1.0f, 0.97f, 0.88f, 1));
  cv.paint(letters, [&](vec2 p) {
    // Runs over the inked height, from top - r to top + 150 + r, not just the centre lines.
    const float t = glm::clamp((p.y - top + r) / (150.0f + 2 * r), 0.0f, 1.0f);
    vec4 c = glm::mix(vec4(1.0f, 0.88f, 0.3f, 1), vec4(0.98f, 0.5f, 0.06f, 1), t);
    return c;
  });
  // A shine across the upper half of each stroke.
  cv.paint([&](vec2 p) { return std::max(letters(p) + 7.0f, p.y - (top + 40.0f)); }, vec4(1, 1, 1, 0.35f));
  return {"logo.png", cv.w, cv.h, cv.bytes(glm::vec3(navy))};
}

// ---- the garage's poster: the bus at dusk in front of a skyline ----

Art poster() {
  constexpr float W = 512.0f, H = 320.0f;
  Canvas cv(512, 320, W);
  const vec2 mid(W / 2, H / 2);
  // A box as large as the canvas. Pixel centres of the outermost row lie 0.5 inside it, so cover
  // is 0.5 + 0.5 = 1 and the picture is opaque up to its border.
  cv.paint([&](vec2 p) { return box(p, mid, mid); }, [&](vec2 p) {
    const float t = glm::clamp(p.y / 250.0f, 0.0f, 1.0f);
    // Squaring t holds the blue longer: halfway down the gradient, at y = 125, only a quarter of
    // the orange is mixed in.
    return glm::mix(vec4(0.18f, 0.2f, 0.45f, 1), vec4(1.0f, 0.6f, 0.3f, 1), t * t);
  });
  cv.paint([](vec2 p) { return circle(p, {410, 120}, 46); }, vec4(1.0f, 0.86f, 0.52f, 1));
  cv.paint([](vec2 p) {
    float d = 1e9f;
    const float heights[] = {70, 110, 84, 140, 96, 60, 124, 88, 104, 72};
    for (int k = 0; k < 10; ++k) {
      const float h = heights[k], x = 26.0f + 52.0f * static_cast<float>(k);
      // Every tower stands on y = 252, whatever its height. The road painted next starts at y =
      // 250 and hides the feet.
      d = std::min(d, box(p, {x, 252 - h / 2}, {23, h / 2}));
    }
    return d;
  }, vec4(0.2f, 0.12f, 0.3f, 1));
  cv.paint([&](vec2 p) { return box(p, {W / 2, 286}, {W / 2, 36}); }, vec4(0.14f, 0.14f, 0.18f, 1));
  cv.paint([](vec2 p) {
    const float cx = std::floor(p.x / 64.0f) * 64.0f + 32.0f;
    return box(p, {cx, 300}, {16, 3}, 3);
  }, vec4(1.0f, 0.85f, 0.3f, 1));
  paint_bus(cv, {236, 228});
  // The negated box is everything outside it, so this paints a navy frame 10 units wide with
  // rounded inner corners. It comes last to lie over the bus and the sky.
  cv.paint([&](vec2 p) { return -box(p, mid, mid - vec2(10), 8); }, kNavy);
  return {"poster.png", cv.w, cv.h, cv.bytes(glm::vec3(kNavy))};
}

// ---- icons: 128 design units square ----

Art icon(const std::string& name, const Sdf& shape) {
  // One design unit is one pixel here, so the shapes' numbers can be read as pixels.
  Canvas cv(128, 128, 128.0f);
  cv.paint([&](vec2 p) { return shape(p - vec2(0, 4)); }, vec4(0, 0, 0, 0.4f), 8.0f);
  cv.paint(shape, vec4(1.0f));
  return {"icons/" + name + ".png", cv.w, cv.h, cv.bytes(glm::vec3(1.0f))};
}

// dir must have length 1, because the base lies dir * length behind the tip and n, its
// perpendicular, is scaled by half_width.
float triangle_arrow(vec2 p, vec2 tip, vec2 dir, float length, float half_width) {
  const vec2 n(-dir.y, dir.x);
  const vec2 base = tip - dir * length;
  return polygon(p, {tip, base + n * half_width, base - n * half_width});
}

std::vector<Art> icons() {
  const vec2 c(64, 64);
  std::vector<Art> out;
  auto add = [&](const std::string& name, Sdf f) { out.push_back(icon(name, f)); };
  add("play", [](vec2 p) { return polygon(p, {{46, 34}, {96, 64}, {46, 94}}) - 7; });
  add("pause", [](vec2 p) { return std::min(box(p, {47, 64}, {11, 32}, 4), box(p, {81, 64}, {11, 32}, 4)); });
  add("settings", [c](vec2 p) {
    float d = circle(p, c, 33);
    for (int k = 0; k < 8; ++k) d = std::min(d, box(rotate(p - c, -45.0f * static_cast<float>(k)), {0, -39}, {10, 12}, 3));
    return std::max(d, -circle(p, c, 14));
  });
  add("exit", [c](vec2 p) { return std::min(arc(p, c + vec2(0, 4), 34, -50, 230) - 8, stroke(p, {{64, 18}, {64, 58}}, 8)); });
  add("back", [](vec2 p) { return std::min(stroke(p, {{98, 64}, {32, 64}}, 9), stroke(p, {{60, 34}, {30, 64}, {60, 94}}, 9)); });
  add("next", [](vec2 p) { return std::min(stroke(p, {{30, 64}, {96, 64}}, 9), stroke(p, {{68, 34}, {98, 64}, {68, 94}}, 9)); });
  add("left", [](vec2 p) { return stroke(p, {{78, 26}, {42, 64}, {78, 102}}, 12); });
  add("right", [](vec2 p) { return stroke(p, {{50, 26}, {86, 64}, {50, 102}}, 12); });
  add("home", [](vec2 p) {
    const float house = std::min(polygon(p, {{64, 18}, {110, 60}, {18, 60}}) - 3, box(p, {64, 80}, {32, 28}, 4));
    return std::max(house, -box(p, {64, 94}, {10, 18}, 3));
  });
  add("restart", [c](vec2 p) {
    const float a = -80.0f * kPi / 180.0f;
    const vec2 end = c + 34.0f * vec2(std::cos(a), std::sin(a));
    const vec2 dir(std::sin(a), -std::cos(a));  // along the arc, against the angle
    return std::min(arc(p, c, 34, -80, 200) - 8, triangle_arrow(p, end + dir * 20.0f, dir, 30, 20) - 2);
  });
  add("levels", [](vec2 p) {
    float d = 1e9f;
    for (vec2 q : {vec2(42, 42), vec2(86, 42), vec2(42, 86), vec2(86, 86)}) d = std::min(d, box(p, q, {18, 18}, 6));
    return d;
  });
  add("check", [](vec2 p) { return stroke(p, {{30, 66}, {54, 90}, {100, 40}}, 10); });
  add("close", [](vec2 p) { return std::min(stroke(p, {{38, 38}, {90, 90}}, 10), stroke(p, {{90, 38}, {38, 90}}, 10)); });
  add("camera", [](vec2 p) {
    // Switch view: a film camera under an arrow that swings round it.
    const float body = std::min(box(p, {54, 88}, {32, 21}, 7), polygon(p, {{84, 82}, {110, 68}, {110, 108}, {84, 94}}) - 2);
    const vec2 c(64, 86);
    const float a = 330.0f * kPi / 180.0f;
    const vec2 end = c + 50.0f * vec2(std::cos(a), std::sin(a));
    const vec2 dir(-std::sin(a), std::cos(a));
    return std::min(body, std::min(arc(p, c, 50, 205, 322) - 6, triangle_arrow(p, end + dir * 16.0f, dir, 26, 17) - 1));
  });
  add("lock", [](vec2 p) {
    const float shackle = std::min(arc(p, {64, 52}, 22, 180, 360), std::min(segment(p, {42, 52}, {42, 66}), segment(p, {86, 52}, {86, 66}))) - 8;
    const float body = box(p, {64, 86}, {36, 27}, 8);
    const float hole = std::min(circle(p, {64, 81}, 7), box(p, {64, 93}, {3.5f, 9}, 2));
    return std::min(shackle, std::max(body, -hole));
  });
  add("buy", [](vec2 p) {
    const float frame = stroke(p, {{14, 28}, {30, 28}, {44, 80}, {98, 80}}, 6);
    const float basket = polygon(p, {{34, 40}, {110, 40}, {100, 70}, {42, 70}}) - 2;
    return std::min(std::min(frame, basket), std::min(circle(p, {50, 98}, 9), circle(p, {92, 98}, 9)));
  });
  add("previous", [](vec2 p) { return std::min(box(p, {34, 64}, {6, 28}, 3), polygon(p, {{94, 36}, {94, 92}, {46, 64}}) - 4); });
  add("skip", [](vec2 p) { return std::min(box(p, {94, 64}, {6, 28}, 3), polygon(p, {{34, 36}, {34, 92}, {82, 64}}) - 4); });
  add("wheel", [c](vec2 p) {
    const float rim = std::abs(circle(p, c, 40)) - 8;
    const float spokes = std::min(stroke(p, {{26, 64}, {102, 64}}, 7), stroke(p, {c, {64, 102}}, 7));
    return std::min(std::min(rim, circle(p, c, 13)), spokes);
  });
  add("tilt", [c](vec2 p) {
    const vec2 q = rotate(p - c, -24.0f);
    return std::min(std::abs(box(q, {0, 0}, {24, 42}, 9)) - 5, circle(q, {0, 30}, 4));
  });
  add("joystick", [](vec2 p) {
    return std::min(std::min(box(p, {64, 102}, {40, 10}, 10), stroke(p, {{64, 98}, {64, 50}}, 7)), circle(p, {64, 40}, 19));
  });
  add("buttons", [](vec2 p) {
    return std::min(polygon(p, {{16, 64}, {54, 36}, {54, 92}}) - 5, polygon(p, {{112, 64}, {74, 36}, {74, 92}}) - 5);
  });
  add("road", [](vec2 p) {
    const float road = polygon(p, {{50, 16}, {78, 16}, {114, 110}, {14, 110}}) - 2;
    float d = 1e9f;
    for (auto [y, hw] : {std::pair{30.0f, 3.0f}, {58.0f, 4.0f}, {92.0f, 5.5f}}) d = std::min(d, box(p, {64, y}, {hw, hw * 2.6f}, 2));
    return std::max(road, -d);
  });
  add("games", [](vec2 p) {
    // A gamepad: its body with a cross on the left and two buttons on the right, cut out.
    const float body = std::min(box(p, {64, 64}, {48, 24}, 20), std::min(circle(p, {30, 80}, 20), circle(p, {98, 80}, 20)));
    const float cross = std::min(box(p, {38, 62}, {14, 4.5f}, 2), box(p, {38, 62}, {4.5f, 14}, 2));
    const float keys = std::min(circle(p, {86, 56}, 6.5f), circle(p, {98, 70}, 6.5f));
    return std::max(body, -std::min(cross, keys));
  });
  add("person", [](vec2 p) { return std::min(circle(p, {64, 34}, 17), box(p, {64, 92}, {30, 34}, 18)); });
  // Pedals hang from a bent arm on a pivot: the accelerator tall and narrow, the brake wide, both ribbed.
  auto pedal = [](vec2 p, vec2 half, float top) {
    const vec2 q = rotate(p - vec2(60, top + half.y), 10.0f);
    float ribs = 1e9f;
    for (float y = -half.y + 16.0f; y < half.y - 10.0f; y += 15.0f) ribs = std::min(ribs, box(q, {0, y}, {half.x - 10, 2.5f}, 1.5f));
    const float pad = std::max(box(q, {0, 0}, half, 8), -ribs);
    const float arm = std::min(stroke(p, {{96, 14}, {90, top - 8}, {64, top + 4}}, 6), circle(p, {96, 14}, 9));
    return std::min(pad, arm);
  };
  add("gas", [pedal](vec2 p) { return pedal(p, {20, 38}, 40); });
  add("brake", [pedal](vec2 p) { return pedal(p, {38, 26}, 52); });
  // The coin is in colour: gold with the logo's B.
  {
    Canvas cv(128, 128, 128.0f);
    const Glyph& b = glyphs().at('B');
    auto letter = [&](vec2 p) { return glyph_distance((p - vec2(50, 36)) * (150.0f / 56.0f), b) / (150.0f / 56.0f) - 5.0f; };
    cv.paint([&](vec2 p) { return circle(p, {64, 68}, 54); }, vec4(0, 0, 0, 0.4f), 8.0f);
    cv.paint([&](vec2 p) { return circle(p, c, 54); }, vec4(0.62f, 0.4f, 0.04f, 1));
    cv.paint([&](vec2 p) { return circle(p, c, 48); }, [](vec2 p) {
      const float t = glm::clamp((p.x + p.y - 30.0f) / 170.0f, 0.0f, 1.0f);
      return glm::mix(vec4(1.0f, 0.92f, 0.45f, 1), vec4(0.93f, 0.62f, 0.08f, 1), t);
    });
    cv.paint([&](vec2 p) { return std::abs(circle(p, c, 40)) - 2.0f; }, vec4(0.72f, 0.47f, 0.05f, 1));
    cv.paint([&](vec2 p) { return letter(p - vec2(1.5f, 2.5f)); }, vec4(1.0f, 0.95f, 0.7f, 1));
    cv.paint(letter, vec4(0.7f, 0.45f, 0.05f, 1));
    cv.paint([&](vec2 p) { return std::max(circle(p, {50, 46}, 30), circle(p, c, 46)); }, vec4(1, 1, 1, 0.22f));
    out.push_back({"icons/coin.png", cv.w, cv.h, cv.bytes(glm::vec3(0.62f, 0.4f, 0.04f))});
  }
  return out;
}

// Both inserts go to the front, so the order is logo, poster, then the icons. write() and check()
// both take their list from here, so a new image has to be added here to be known to both.
std::vector<Art> everything() {
  std::vector<Art> all = icons();
  all.insert(all.begin(), poster());
  all.insert(all.begin(), logo());
  return all;
}

// Returns the process exit code. It stops at the first image it cannot write, and those already
// written stay in place.
int write(const fs::path& dir) {
  for (const Art& a : everything()) {
    const fs::path file = dir / a.file;
    // Makes the icons folder as well, and does nothing when it already exists.
    fs::create_directories(file.parent_path());
    if (!stbi_write_png(file.string().c_str(), a.w, a.h, 4, a.rgba.data(), a.w * 4)) {
      std::fprintf(stderr, "busline_art: cannot write %s\n", file.string().c_str());
      return 1;
    }
  }
  std::printf("busline_art: %zu images in %s\n", everything().size(), dir.string().c_str());
  return 0;
}

// Compares decoded pixels, not bytes: another zlib or stb could compress the same picture
// differently. A level of 2 covers the last bit of another maths library.
int check(const fs::path& dir) {
  // Goes through every image instead of stopping at the first bad one, so a single run names them
  // all.
  int bad = 0;
  std::vector<std::string> made;
  for (const Art& a : everything()) {
    made.push_back(a.file);
    const fs::path file = dir / a.file;
    int w = 0, h = 0, n = 0;
    // Asks for four channels whatever the file holds, so it lines up with Art::rgba. A missing or
    // undecodable file gives null and counts as different.
    unsigned char* px = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    // The sizes are compared before the pixels, because the loop below indexes px by the generated
    // image's length.
    bool same = px && w == a.w && h == a.h;
    for (std::size_t i = 0; same && i < a.rgba.size(); ++i) same = std::abs(int(px[i]) - int(a.rgba[i])) <= 2;
    if (px) stbi_image_free(px);
    if (!same) {
      std::fprintf(stderr, "busline_art: %s is not the generator's output (run scripts/art.sh)\n", file.string().c_str());
      ++bad;
    }
  }
  // The other direction: a file in the folder that no generator entry names, such as an icon that
  // was renamed, also fails the check. Paths are made relative with forward slashes to match
  // Art::file.
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() &&
        std::find(made.begin(), made.end(), fs::relative(e.path(), dir).generic_string()) == made.end()) {
      std::fprintf(stderr, "busline_art: %s is not made by the generator\n", e.path().string().c_str());
      ++bad;
    }
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--check") return check(argv[2]);
  // An argument starting with a dash is refused here, so "--check" without a folder prints the
  // usage instead of becoming an output folder.
  if (argc == 2 && argv[1][0] != '-') return write(argv[1]);
  std::fprintf(stderr, "usage: busline_art OUT_DIR | busline_art --check DIR\n");
  return 2;
}
