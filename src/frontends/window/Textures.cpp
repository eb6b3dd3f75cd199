// Procedural textures: tileable value noise and patterns for roads, ground, buildings and the sky.
#include "frontends/window/Textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/common.hpp>
#include <glm/vec3.hpp>

namespace window {

namespace {

using Color = glm::vec3;

// Unsigned arithmetic wraps on overflow, so negative or large coordinates are fine, and the same
// inputs give the same value on every run.
std::uint32_t hash(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// The double remainder brings negative indices into range too: with period 8, -1 becomes 7 and 8
// becomes 0. That wrap is what makes noise() tile. The period must be positive; the result runs
// from 0 to 1, both included.
float lattice(int x, int y, int period, int seed) {
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  return static_cast<float>(hash(x, y, seed) & 0xffffu) / 65535.0f;
}

// Value noise over [0,1)^2 that wraps with `period` cells, so textures tile.
float noise(float u, float v, int period, int seed) {
  // With u = 0.3 and period 8, x is 2.4: cell 2, fraction 0.4, which the smoothing below turns
  // into 0.352.
  const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // The curve is flat at 0 and 1, so neighbouring cells meet without a visible crease.
  fx = fx * fx * (3.0f - 2.0f * fx);
  fy = fy * fy * (3.0f - 2.0f * fy);
  const float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
  const float c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
  return glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fy);
}

// Adds octaves of doubled frequency and halved weight. Each period stays a whole number of cells,
// so the sum tiles as well. Dividing by the total weight, 0.9375 for four octaves, keeps the
// result within 0 to 1. The seed shifts per octave so that the layers do not repeat one another.
float fbm(float u, float v, int period, int seed, int octaves = 4) {
  float sum = 0.0f, amp = 0.5f, norm = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * noise(u, v, period << o, seed + o * 17);
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

// Grain without smoothing: each pixel's value is independent of its neighbours'.
float white(int x, int y, int seed) { return static_cast<float>(hash(x, y, seed) & 0xffu) / 255.0f; }

// Calls f once per pixel with the pixel's centre, so u and v stay strictly between 0 and 1: at
// size 256 the first is about 0.002. Row 0 holds the smallest v.
Pixels paint(int size, const std::function<Color(float u, float v, int x, int y)>& f) {
  Pixels p;
  p.width = p.height = size;
  p.rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      // Painters may overshoot 0..1; converting an out-of-range float to a byte would be
      // undefined.
      const Color c = glm::clamp(f(u, v, x, y), Color(0.0f), Color(1.0f));
      std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
      px[0] = static_cast<std::uint8_t>(c.r * 255.0f + 0.5f);
      px[1] = static_cast<std::uint8_t>(c.g * 255.0f + 0.5f);
      px[2] = static_cast<std::uint8_t>(c.b * 255.0f + 0.5f);
      px[3] = 255;
    }
  return p;
}

// A round mask with a soft edge, for knobs and wheels; transparent outside.
Pixels round_mask(int size, float inner) {
  Pixels p;
  p.width = p.height = size;
  // Everything starts opaque white and only alpha is rewritten, so the soft edge fades without
  // darkening.
  p.rgba.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 255);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      // One pixel's width in the -1..1 coordinates, 0.015625 at size 128. Alpha ramps over that
      // distance, and in the corners, where r exceeds 1, it clamps to 0.
      const float px = 2.0f / static_cast<float>(size);
      float a = std::clamp((1.0f - r) / px, 0.0f, 1.0f);
      // A positive inner radius cuts a hole with an equally soft edge; the smaller of the two
      // alphas wins. At 0 the disc stays full.
      if (inner > 0.0f) a = std::min(a, std::clamp((r - inner) / px, 0.0f, 1.0f));
      p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4 + 3] =
          static_cast<std::uint8_t>(a * 255.0f + 0.5f);
    }
  return p;
}

Color asphalt(float u, float v, int x, int y) {
  const float n = fbm(u, v, 8, 1) * 0.6f + white(x, y, 2) * 0.4f;
  Color c = Color(0.22f, 0.22f, 0.24f) + Color(0.12f) * (n - 0.5f);
  // Edge lines and a dashed centre line: u runs across the road, v along it.
  const bool edge = (u > 0.04f && u < 0.07f) || (u > 0.93f && u < 0.96f);
  // Four dashes per tile, each drawn for 55% of its quarter. A whole number of them keeps the
  // rhythm when tiles repeat along v.
  const bool centre = std::fabs(u - 0.5f) < 0.015f && std::fmod(v * 4.0f, 1.0f) < 0.55f;
  if (edge) c = glm::mix(c, Color(0.92f), 0.9f);
  if (centre) c = glm::mix(c, Color(0.95f, 0.8f, 0.2f), 0.9f);
  return c;
}

Color grass(float u, float v, int x, int y) {
  const float n = fbm(u, v, 8, 3);
  const float blades = white(x, y, 4);
  return Color(0.22f, 0.45f, 0.16f) * (0.75f + 0.5f * n) + Color(0.05f, 0.08f, 0.02f) * (blades - 0.5f);
}

Color brick(float u, float v, int x, int y) {
  const float rows = 8.0f, cols = 4.0f;
  const float row = std::floor(v * rows);
  // Odd rows shift by half a brick; with eight rows the alternation carries on into the next tile.
  // For u = 0.3, v = 0.2 the row is 1 and bu is 1.7: brick 1, 0.7 of the way across.
  const float bu = u * cols + (static_cast<int>(row) % 2 ? 0.5f : 0.0f);
  const float fu = bu - std::floor(bu), fv = v * rows - row;
  // Bricks are twice as wide as high, so 0.05 of the width and 0.1 of the height give mortar of
  // equal thickness.
  if (fu < 0.05f || fv < 0.1f) return Color(0.72f, 0.7f, 0.66f) * (0.9f + 0.1f * white(x, y, 5));
  // Whole-number indices give one shade to the entire brick.
  const float shade = lattice(static_cast<int>(std::floor(bu)), static_cast<int>(row), 1 << 16, 6);
  return Color(0.6f, 0.26f, 0.18f) * (0.8f + 0.3f * shade) * (0.9f + 0.2f * fbm(u, v, 16, 7, 2));
}

Color windows(float u, float v, int x, int y) {
  const float cells = 4.0f;
  const float fu = u * cells - std::floor(u * cells), fv = v * cells - std::floor(v * cells);
  const Color wall = Color(0.7f, 0.68f, 0.62f) * (0.9f + 0.15f * fbm(u, v, 8, 8, 2));
  if (fu > 0.2f && fu < 0.8f && fv > 0.25f && fv < 0.8f) {
    // One value per pane, so a window is wholly lit or wholly dark, and the same ones are lit on
    // every run.
    const float lit = lattice(static_cast<int>(u * cells), static_cast<int>(v * cells), 1 << 16, 9);
    const Color glass = lit > 0.7f ? Color(0.95f, 0.85f, 0.55f) : Color(0.25f, 0.35f, 0.45f);
    return glass * (0.85f + 0.3f * (1.0f - fv));
  }
  return wall;
}

Color water(float u, float v, int, int) {
  // The 0.3 offset pushes u past 1, which the wrap in lattice() absorbs, so the surface still
  // tiles.
  const float n = fbm(u, v, 4, 10) * 0.6f + fbm(u + 0.3f, v, 16, 11, 2) * 0.4f;
  return Color(0.1f, 0.3f, 0.5f) + Color(0.15f, 0.2f, 0.2f) * n;
}

Color sand(float u, float v, int x, int y) {
  // Subtracting 0.5 lets the grain lighten and darken equally, leaving the average colour alone.
  return Color(0.82f, 0.72f, 0.5f) * (0.88f + 0.16f * fbm(u, v, 8, 12)) + Color(0.06f) * (white(x, y, 13) - 0.5f);
}

Color snow(float u, float v, int x, int y) {
  return Color(0.93f, 0.95f, 0.98f) * (0.92f + 0.08f * fbm(u, v, 8, 14)) + Color(0.03f) * (white(x, y, 15) - 0.5f);
}

Color stripes(float u, float v, int, int) {
  // Diagonal warning stripes, a whole number per tile so they line up when tiled.
  return std::fmod((u + v) * 4.0f, 1.0f) < 0.5f ? Color(0.95f, 0.8f, 0.1f) : Color(0.1f);
}

// Depends on v alone, so it joins sideways; v = 0 and v = 1 differ, so a vertical repeat would
// show a step.
Color sky(float, float v, int, int) {
  return glm::mix(Color(0.35f, 0.55f, 0.85f), Color(0.85f, 0.9f, 0.97f), v);
}

Color dirt(float u, float v, int x, int y) {
  return Color(0.42f, 0.31f, 0.2f) * (0.75f + 0.45f * fbm(u, v, 8, 16)) + Color(0.05f) * (white(x, y, 17) - 0.5f);
}

Color concrete(float u, float v, int x, int y) {
  Color c = Color(0.6f) * (0.9f + 0.15f * fbm(u, v, 8, 18)) + Color(0.05f) * (white(x, y, 19) - 0.5f);
  // Dark only along the low edges, about three pixels at size 256, so adjoining tiles share one
  // joint instead of doubling it.
  if (u < 0.01f || v < 0.01f) c *= 0.7f;  // slab joints
  return c;
}

Color wood(float u, float v, int, int) {
  // The sine passes through twelve full bands per tile, so they meet at the border; the noise
  // bends them into grain.
  const float grain = std::sin((v * 24.0f + fbm(u, v, 4, 20) * 6.0f) * 3.14159f);
  return Color(0.5f, 0.33f, 0.18f) * (0.85f + 0.15f * grain);
}

Color checker(float u, float v, int, int) {
  // An even count of squares keeps the colours alternating across the tile border.
  return (static_cast<int>(u * 8.0f) + static_cast<int>(v * 8.0f)) % 2 ? Color(0.1f) : Color(0.95f);
}

Color rock(float u, float v, int, int) {
  return Color(0.45f, 0.43f, 0.4f) * (0.6f + 0.7f * fbm(u, v, 4, 21, 5));
}

Color tiles(float u, float v, int x, int y) {
  const float fu = u * 8.0f - std::floor(u * 8.0f), fv = v * 8.0f - std::floor(v * 8.0f);
  // Grout sits on the low edges of each tile, two pixels wide at size 256.
  if (fu < 0.06f || fv < 0.06f) return Color(0.35f);
  return Color(0.8f, 0.78f, 0.72f) * (0.95f + 0.1f * white(x / 16, y / 16, 22));
}

Color leaves(float u, float v, int x, int y) {
  return Color(0.15f, 0.38f, 0.12f) * (0.6f + 0.6f * fbm(u, v, 16, 23, 3)) + Color(0.04f) * (white(x, y, 24) - 0.5f);
}

Color metal(float u, float v, int x, int) {
  // The noise ignores y, so each pixel column has one brightness and the streaks run along v.
  return Color(0.62f, 0.64f, 0.68f) * (0.92f + 0.08f * white(x, 0, 25)) * (0.95f + 0.05f * fbm(u, v, 4, 26, 2));
}

struct Entry {
  std::string_view name;
  Color (*paint)(float, float, int, int);
};

// Both the name check and make_texture() read this table, so a new surface needs only a painter
// and a row here. Two names may share a painter, as "road" and "asphalt" do.
constexpr Entry kPainted[] = {
    {"asphalt", asphalt}, {"road", asphalt},   {"grass", grass},   {"brick", brick},     {"windows", windows},
    {"building", windows}, {"water", water},   {"sand", sand},     {"snow", snow},       {"stripes", stripes},
    {"sky", sky},         {"dirt", dirt},      {"concrete", concrete}, {"wood", wood},   {"checker", checker},
    {"rock", rock},       {"tiles", tiles},    {"leaves", leaves}, {"metal", metal},
};

}  // namespace

bool is_painted_surface(std::string_view name) {
  return std::any_of(std::begin(kPainted), std::end(kPainted), [&](const Entry& e) { return e.name == name; });
}

// "circle" and "ring" are not in the table: a new mask has to be added both here and in
// make_texture().
bool is_known_texture(std::string_view name) {
  return name == "circle" || name == "ring" || is_painted_surface(name);
}

// Builds the pixels afresh on each call. An unknown name is no error: it yields a 4x4 opaque white
// image, which leaves a colour multiplied with it unchanged.
Pixels make_texture(std::string_view name) {
  if (name == "circle") return round_mask(128, 0.0f);
  if (name == "ring") return round_mask(128, 0.78f);
  for (const Entry& e : kPainted)
    if (e.name == name) return paint(256, e.paint);
  Pixels p;
  p.width = p.height = 4;
  p.rgba.assign(4 * 4 * 4, 255);
  return p;
}

}  // namespace window
