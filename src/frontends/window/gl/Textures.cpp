// Procedural textures: tileable value noise and patterns for roads, ground, buildings and the sky.
#include "frontends/window/gl/Textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/common.hpp>
#include <glm/vec3.hpp>

namespace window {

namespace {

using Color = glm::vec3;

std::uint32_t hash(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float lattice(int x, int y, int period, int seed) {
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  return static_cast<float>(hash(x, y, seed) & 0xffffu) / 65535.0f;
}

// Value noise over [0,1)^2 that wraps with `period` cells, so textures tile.
float noise(float u, float v, int period, int seed) {
  const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  fx = fx * fx * (3.0f - 2.0f * fx);
  fy = fy * fy * (3.0f - 2.0f * fy);
  const float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
  const float c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
  return glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fy);
}

float fbm(float u, float v, int period, int seed, int octaves = 4) {
  float sum = 0.0f, amp = 0.5f, norm = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * noise(u, v, period << o, seed + o * 17);
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

float white(int x, int y, int seed) { return static_cast<float>(hash(x, y, seed) & 0xffu) / 255.0f; }

Pixels paint(int size, const std::function<Color(float u, float v, int x, int y)>& f) {
  Pixels p;
  p.width = p.height = size;
  p.rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      const Color c = glm::clamp(f(u, v, x, y), Color(0.0f), Color(1.0f));
      std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
      px[0] = static_cast<std::uint8_t>(c.r * 255.0f + 0.5f);
      px[1] = static_cast<std::uint8_t>(c.g * 255.0f + 0.5f);
      px[2] = static_cast<std::uint8_t>(c.b * 255.0f + 0.5f);
      px[3] = 255;
    }
  return p;
}

// White, its alpha from `alpha(dx, dy)` over the square, dx and dy -1 .. 1 from its middle.
template <class F>
Pixels radial_mask(int size, F alpha) {
  Pixels p;
  p.width = p.height = size;
  p.rgba.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 255);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4 + 3] =
          static_cast<std::uint8_t>(alpha(dx, dy) * 255.0f + 0.5f);
    }
  return p;
}

// A round mask with a soft edge, for knobs and wheels; transparent outside.
Pixels round_mask(int size, float inner) {
  const float px = 2.0f / static_cast<float>(size);
  return radial_mask(size, [&](float dx, float dy) {
    const float r = std::sqrt(dx * dx + dy * dy);
    float a = std::clamp((1.0f - r) / px, 0.0f, 1.0f);
    if (inner > 0.0f) a = std::min(a, std::clamp((r - inner) / px, 0.0f, 1.0f));
    return a;
  });
}

// A soft round of light: white, its alpha falling smoothly to nothing at the edge (a lamp's pool).
Pixels glow_mask(int size) {
  return radial_mask(size, [](float dx, float dy) {
    const float fall = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
    return fall * fall;
  });
}

Color asphalt(float u, float v, int x, int y) {
  const float n = fbm(u, v, 8, 1) * 0.6f + white(x, y, 2) * 0.4f;
  Color c = Color(0.22f, 0.22f, 0.24f) + Color(0.12f) * (n - 0.5f);
  // Edge lines and a dashed centre line: u runs across the road, v along it.
  const bool edge = (u > 0.04f && u < 0.07f) || (u > 0.93f && u < 0.96f);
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
  const float bu = u * cols + (static_cast<int>(row) % 2 ? 0.5f : 0.0f);
  const float fu = bu - std::floor(bu), fv = v * rows - row;
  if (fu < 0.05f || fv < 0.1f) return Color(0.72f, 0.7f, 0.66f) * (0.9f + 0.1f * white(x, y, 5));
  const float shade = lattice(static_cast<int>(std::floor(bu)), static_cast<int>(row), 1 << 16, 6);
  return Color(0.6f, 0.26f, 0.18f) * (0.8f + 0.3f * shade) * (0.9f + 0.2f * fbm(u, v, 16, 7, 2));
}

Color windows(float u, float v, int x, int y) {
  const float cells = 4.0f;
  const float fu = u * cells - std::floor(u * cells), fv = v * cells - std::floor(v * cells);
  const Color wall = Color(0.7f, 0.68f, 0.62f) * (0.9f + 0.15f * fbm(u, v, 8, 8, 2));
  if (fu > 0.2f && fu < 0.8f && fv > 0.25f && fv < 0.8f) {
    const float lit = lattice(static_cast<int>(u * cells), static_cast<int>(v * cells), 1 << 16, 9);
    const Color glass = lit > 0.7f ? Color(0.95f, 0.85f, 0.55f) : Color(0.25f, 0.35f, 0.45f);
    return glass * (0.85f + 0.3f * (1.0f - fv));
  }
  return wall;
}

Color water(float u, float v, int, int) {
  const float n = fbm(u, v, 4, 10) * 0.6f + fbm(u + 0.3f, v, 16, 11, 2) * 0.4f;
  return Color(0.1f, 0.3f, 0.5f) + Color(0.15f, 0.2f, 0.2f) * n;
}

Color sand(float u, float v, int x, int y) {
  return Color(0.82f, 0.72f, 0.5f) * (0.88f + 0.16f * fbm(u, v, 8, 12)) + Color(0.06f) * (white(x, y, 13) - 0.5f);
}

Color snow(float u, float v, int x, int y) {
  return Color(0.93f, 0.95f, 0.98f) * (0.92f + 0.08f * fbm(u, v, 8, 14)) + Color(0.03f) * (white(x, y, 15) - 0.5f);
}

Color stripes(float u, float v, int, int) {
  // Diagonal warning stripes, a whole number per tile so they line up when tiled.
  return std::fmod((u + v) * 4.0f, 1.0f) < 0.5f ? Color(0.95f, 0.8f, 0.1f) : Color(0.1f);
}

Color sky(float, float v, int, int) {
  return glm::mix(Color(0.35f, 0.55f, 0.85f), Color(0.85f, 0.9f, 0.97f), v);
}

Color dirt(float u, float v, int x, int y) {
  return Color(0.42f, 0.31f, 0.2f) * (0.75f + 0.45f * fbm(u, v, 8, 16)) + Color(0.05f) * (white(x, y, 17) - 0.5f);
}

Color concrete(float u, float v, int x, int y) {
  Color c = Color(0.6f) * (0.9f + 0.15f * fbm(u, v, 8, 18)) + Color(0.05f) * (white(x, y, 19) - 0.5f);
  if (u < 0.01f || v < 0.01f) c *= 0.7f;  // slab joints
  return c;
}

Color wood(float u, float v, int, int) {
  // Straight grain with a little wander, as sawn planks show it.
  const float grain = std::sin((v * 24.0f + fbm(u, v, 4, 20) * 1.2f) * 3.14159f);
  return Color(0.5f, 0.33f, 0.18f) * (0.85f + 0.15f * grain);
}

Color checker(float u, float v, int, int) {
  return (static_cast<int>(u * 8.0f) + static_cast<int>(v * 8.0f)) % 2 ? Color(0.1f) : Color(0.95f);
}

Color rock(float u, float v, int, int) {
  return Color(0.45f, 0.43f, 0.4f) * (0.6f + 0.7f * fbm(u, v, 4, 21, 5));
}

Color tiles(float u, float v, int x, int y) {
  const float fu = u * 8.0f - std::floor(u * 8.0f), fv = v * 8.0f - std::floor(v * 8.0f);
  if (fu < 0.06f || fv < 0.06f) return Color(0.35f);
  return Color(0.8f, 0.78f, 0.72f) * (0.95f + 0.1f * white(x / 16, y / 16, 22));
}

Color leaves(float u, float v, int x, int y) {
  return Color(0.15f, 0.38f, 0.12f) * (0.6f + 0.6f * fbm(u, v, 16, 23, 3)) + Color(0.04f) * (white(x, y, 24) - 0.5f);
}

Color metal(float u, float v, int x, int) {
  return Color(0.62f, 0.64f, 0.68f) * (0.92f + 0.08f * white(x, 0, 25)) * (0.95f + 0.05f * fbm(u, v, 4, 26, 2));
}

// ---- facades: one tile is two bays across and two storeys down, so a wall's renderer repeats it
// (bays / 2, storeys / 2) times and its windows keep their size. Alpha below 1 marks glass that is
// lit inside, which shines after dark. ----

struct Shade {
  Color c;
  float shine = 0.0f;
};

float fract(float x) { return x - std::floor(x); }

// Whether window (bay, storey) of a tile is lit inside: about half are, differently per texture.
bool lit_window(int bay, int storey, int seed) { return (hash(bay, storey, seed) & 0xffu) < 120u; }

// A framed two-pane window with a transom and a sill, in the bay's coordinates (fu across, fv down
// the storey from its top); false outside it.
bool window_at(float fu, float fv, float x0, float x1, float y0, float y1, bool lit, Color frame, Shade& out) {
  if (fv >= y1 && fv < y1 + 0.035f && fu > x0 - 0.03f && fu < x1 + 0.03f) {
    out = {Color(0.86f, 0.85f, 0.82f)};
    return true;
  }
  if (fu < x0 || fu > x1 || fv < y0 || fv > y1) return false;
  const float f = 0.03f, mid = (x0 + x1) * 0.5f, transom = y0 + (y1 - y0) * 0.3f;
  if (fu < x0 + f || fu > x1 - f || fv < y0 + f || fv > y1 - f || std::fabs(fu - mid) < f * 0.4f ||
      std::fabs(fv - transom) < f * 0.4f) {
    out = {frame};
    return true;
  }
  const float t = (fv - y0) / (y1 - y0);
  if (lit) {
    // Warm rooms: by day they read as curtains, after dark as lamplight.
    out = {Color(1.0f, 0.84f, 0.52f) * (0.75f + 0.25f * t), 0.9f};
  } else {
    // Sky in the upper panes, the dark room in the lower, and a streak of reflection.
    Color c = glm::mix(Color(0.5f, 0.6f, 0.7f), Color(0.13f, 0.16f, 0.22f), std::clamp(t * 1.6f, 0.0f, 1.0f));
    if (fract((fu - x0) * 3.0f + fv * 2.0f) < 0.12f) c += Color(0.12f);
    out = {c};
  }
  if (fv < y0 + f + 0.03f) out.c *= 0.7f;  // the lintel's shadow in the reveal
  return true;
}

// The storeys' bays of a house wall: one window each, with `wall` around it.
template <class Wall>
Shade house_wall(float u, float v, int x, int y, int seed, Color frame, float narrow, Wall&& wall) {
  const float bx = u * 2.0f, by = v * 2.0f;
  const int bay = static_cast<int>(bx), storey = static_cast<int>(by);
  Shade s;
  if (window_at(fract(bx), fract(by), 0.3f + narrow, 0.7f - narrow, 0.27f, 0.7f, lit_window(bay, storey, seed), frame, s))
    return s;
  return {wall(u, v, x, y, fract(bx), fract(by))};
}

Color plaster_at(float u, float v, int x, int y) {
  return Color(0.93f, 0.9f, 0.85f) * (0.92f + 0.1f * fbm(u, v, 8, 30, 3)) + Color(0.025f) * (white(x, y, 31) - 0.5f);
}

Shade house_plaster(float u, float v, int x, int y) {
  return house_wall(u, v, x, y, 32, Color(0.95f), 0.0f, [](float u, float v, int x, int y, float, float fv) {
    Color c = plaster_at(u, v, x, y);
    if (fv > 0.965f) c *= 0.82f;  // a string course between the storeys
    return c;
  });
}

Shade house_brick(float u, float v, int x, int y) {
  return house_wall(u, v, x, y, 33, Color(0.92f, 0.9f, 0.85f), 0.0f, [](float u, float v, int x, int y, float fu, float fv) {
    // A stone lintel over each window.
    if (fv > 0.22f && fv < 0.27f && fu > 0.27f && fu < 0.73f) return Color(0.8f, 0.78f, 0.72f);
    const float rows = 40.0f, cols = 24.0f;
    const float row = std::floor(v * rows);
    const float bu = u * cols + (static_cast<int>(row) % 2 ? 0.5f : 0.0f);
    const float ju = bu - std::floor(bu), jv = v * rows - row;
    if (ju < 0.07f || jv < 0.14f) return Color(0.74f, 0.72f, 0.68f) * (0.9f + 0.1f * white(x, y, 34));
    const float shade = lattice(static_cast<int>(std::floor(bu)), static_cast<int>(row), 1 << 16, 35);
    return Color(0.62f, 0.3f, 0.2f) * (0.82f + 0.28f * shade);
  });
}

// Clapboard: straight horizontal boards, each lit on its face and shadowed under its lap.
Shade house_boards(float u, float v, int x, int y) {
  return house_wall(u, v, x, y, 36, Color(0.96f), 0.0f, [](float, float v, int x, int y, float fu, float fv) {
    // Shutters either side of the window.
    if (fv > 0.27f && fv < 0.7f && ((fu > 0.19f && fu < 0.28f) || (fu > 0.72f && fu < 0.81f)))
      return std::fmod(fv * 40.0f, 1.0f) < 0.3f ? Color(0.2f, 0.32f, 0.3f) : Color(0.28f, 0.44f, 0.4f);
    const float board = fract(v * 24.0f);
    return Color(0.92f, 0.92f, 0.9f) * (board > 0.85f ? 0.72f : 0.95f + 0.05f * board) + Color(0.02f) * (white(x, y, 37) - 0.5f);
  });
}

// A chalet: upright dark boards over a stone footing, deep-set windows with light frames.
Shade chalet_wall(float u, float v, int x, int y) {
  return house_wall(u, v, x, y, 38, Color(0.9f, 0.88f, 0.8f), 0.02f, [](float u, float v, int x, int y, float, float fv) {
    if (v > 0.5f && fv > 0.88f) {  // the footing under the ground storey
      const float n = noise(u * 2.0f, v, 8, 39);
      return Color(0.62f, 0.6f, 0.56f) * (0.8f + 0.3f * n);
    }
    const float board = fract(u * 28.0f);
    return Color(0.55f, 0.38f, 0.24f) * (board < 0.1f ? 0.65f : 0.92f + 0.12f * lattice(static_cast<int>(u * 28.0f), 0, 1 << 16, 40)) +
           Color(0.03f) * (white(x, y, 41) - 0.5f);
  });
}

// Adobe: smooth earth render, small deep windows under timber lintels.
Shade adobe_wall(float u, float v, int x, int y) {
  return house_wall(u, v, x, y, 42, Color(0.35f, 0.24f, 0.14f), 0.07f, [](float u, float v, int x, int y, float fu, float fv) {
    if (fv > 0.22f && fv < 0.27f && fu > 0.3f && fu < 0.7f) return Color(0.4f, 0.28f, 0.16f);
    return Color(0.9f, 0.78f, 0.6f) * (0.9f + 0.14f * fbm(u, v, 8, 43, 3)) + Color(0.03f) * (white(x, y, 44) - 0.5f);
  });
}

// An office's curtain wall: three glass panes a bay between mullions, a dark spandrel at each floor.
Shade curtain_wall(float u, float v, int x, int y) {
  const float cx = u * 6.0f, by = v * 2.0f;
  const float fu = fract(cx), fv = fract(by);
  if (fu < 0.05f) return {Color(0.55f, 0.57f, 0.6f)};
  if (fv > 0.8f) return {Color(0.22f, 0.24f, 0.27f) * (fv > 0.97f ? 1.4f : 1.0f)};
  // Offices light only some of their panes after hours.
  if (lit_window(static_cast<int>(cx), static_cast<int>(by), 45) && hash(static_cast<int>(cx), static_cast<int>(by), 46) % 2 == 0)
    return {Color(0.86f, 0.84f, 0.72f) * (0.8f + 0.15f * fv), 0.7f};
  // Reflected sky and cloud, brighter at the top of each pane.
  const float sky = fbm(u, v * 0.5f, 4, 47, 3);
  const Color c = glm::mix(Color(0.42f, 0.55f, 0.68f), Color(0.2f, 0.27f, 0.36f), fv) + Color(0.18f) * (sky - 0.5f);
  return {c + Color(0.01f) * (white(x, y, 48) - 0.5f)};
}

// A row of three shopfronts (one a bay) for a ground storey: a coloured fascia, a lit window, a plinth.
Shade shopfront(float u, float, int x, int y) {
  static const Color fascia[3] = {{0.7f, 0.16f, 0.14f}, {0.14f, 0.42f, 0.3f}, {0.16f, 0.26f, 0.55f}};
  const float bx = u * 3.0f;
  const int shop = static_cast<int>(bx);
  const float fu = fract(bx), fv = (static_cast<float>(y) + 0.5f) / 256.0f;
  if (fu < 0.04f || fu > 0.96f) return {Color(0.3f, 0.3f, 0.32f)};
  if (fv < 0.2f) {
    // Letters of the shop's name as light blocks on its fascia.
    const bool letter = fv > 0.07f && fv < 0.14f && fu > 0.2f && fu < 0.8f && fract(fu * 14.0f) < 0.65f;
    return {letter ? Color(0.97f, 0.95f, 0.85f) : fascia[shop % 3], letter ? 0.7f : 0.0f};
  }
  if (fv < 0.24f || fv > 0.93f) return {Color(0.25f, 0.25f, 0.27f)};
  // The door in each front, the rest display window with shelves behind.
  const bool door = fu > 0.7f && fu < 0.9f;
  if (door && (fu < 0.72f || fu > 0.88f || fv < 0.26f)) return {Color(0.25f, 0.25f, 0.27f)};
  // Glass over a lit shop: the sky's reflection at the top, goods on shelves below.
  const bool shelf = !door && std::fmod(fv * 9.0f, 1.0f) < 0.12f;
  const float t = (fv - 0.24f) / 0.69f;
  const Color glass = glm::mix(Color(0.62f, 0.7f, 0.76f), Color(0.5f, 0.45f, 0.38f), std::clamp(t * 1.5f, 0.0f, 1.0f));
  const Color goods = Color(0.9f, 0.7f, 0.45f) * (0.6f + 0.5f * white(x / 5, y / 5, 49 + shop));
  Color c = shelf ? Color(0.42f, 0.32f, 0.24f) : glm::mix(glass, goods, t > 0.35f ? 0.45f : 0.1f);
  return {c, shelf ? 0.4f : 0.85f};
}

// A panelled front door with a glazed top light and a brass handle.
Shade front_door(float u, float v, int x, int y) {
  if (u < 0.08f || u > 0.92f || v < 0.05f) return {Color(0.92f, 0.9f, 0.86f)};  // the frame
  if (v > 0.1f && v < 0.24f && u > 0.16f && u < 0.84f) return {Color(1.0f, 0.86f, 0.55f), 0.8f};
  if (u > 0.74f && u < 0.8f && v > 0.55f && v < 0.6f) return {Color(0.85f, 0.7f, 0.3f)};
  const bool panel = (v > 0.3f && v < 0.58f) || (v > 0.64f && v < 0.92f);
  const bool inset = panel && ((u > 0.16f && u < 0.47f) || (u > 0.53f && u < 0.84f));
  return {Color(1.0f) * (inset ? 0.82f : 0.98f) * (0.95f + 0.05f * white(x, y, 50))};
}

Pixels paint_shaded(int size, Shade (*f)(float, float, int, int)) {
  Pixels p;
  p.width = p.height = size;
  p.rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Shade s = f((static_cast<float>(x) + 0.5f) / static_cast<float>(size), (static_cast<float>(y) + 0.5f) / static_cast<float>(size), x, y);
      const Color c = glm::clamp(s.c, Color(0.0f), Color(1.0f));
      std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
      px[0] = static_cast<std::uint8_t>(c.r * 255.0f + 0.5f);
      px[1] = static_cast<std::uint8_t>(c.g * 255.0f + 0.5f);
      px[2] = static_cast<std::uint8_t>(c.b * 255.0f + 0.5f);
      px[3] = static_cast<std::uint8_t>((1.0f - std::clamp(s.shine, 0.0f, 1.0f)) * 255.0f + 0.5f);
    }
  return p;
}

struct Facade {
  std::string_view name;
  Shade (*paint)(float, float, int, int);
};

constexpr Facade kFacades[] = {
    {"house_plaster", house_plaster}, {"house_brick", house_brick}, {"house_boards", house_boards},
    {"chalet", chalet_wall},          {"adobe", adobe_wall},        {"curtain", curtain_wall},
    {"shopfront", shopfront},         {"door", front_door},
};

struct Entry {
  std::string_view name;
  Color (*paint)(float, float, int, int);
};

constexpr Entry kPainted[] = {
    {"asphalt", asphalt}, {"road", asphalt},   {"grass", grass},   {"brick", brick},     {"windows", windows},
    {"building", windows}, {"water", water},   {"sand", sand},     {"snow", snow},       {"stripes", stripes},
    {"sky", sky},         {"dirt", dirt},      {"concrete", concrete}, {"wood", wood},   {"checker", checker},
    {"rock", rock},       {"tiles", tiles},    {"leaves", leaves}, {"metal", metal},
};

}  // namespace

bool is_painted_surface(std::string_view name) {
  return std::any_of(std::begin(kPainted), std::end(kPainted), [&](const Entry& e) { return e.name == name; }) ||
         std::any_of(std::begin(kFacades), std::end(kFacades), [&](const Facade& e) { return e.name == name; });
}

bool is_known_texture(std::string_view name) {
  return name == "circle" || name == "ring" || name == "glow" || is_painted_surface(name);
}

Pixels make_texture(std::string_view name) {
  if (name == "circle") return round_mask(128, 0.0f);
  if (name == "ring") return round_mask(128, 0.78f);
  if (name == "glow") return glow_mask(64);
  for (const Entry& e : kPainted)
    if (e.name == name) return paint(256, e.paint);
  for (const Facade& e : kFacades)
    if (e.name == name) return paint_shaded(256, e.paint);
  Pixels p;
  p.width = p.height = 4;
  p.rgba.assign(4 * 4 * 4, 255);
  return p;
}

}  // namespace window
