// Generates every model of data/models/ (and the loader's test fixture) from code:
//   busline_models OUT_DIR [FIXTURE_DIR]
// The five garage buses, the traffic cars, the passenger figures with their walk cycle, the bus
// wheel and door leaf. Same code, same bytes: the committed .glb files are this program's output.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "Glb.h"

using namespace models;
namespace fs = std::filesystem;

namespace {

glm::vec4 rgb(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }

// A small deterministic noise, so generated textures have grain without a random generator.
float grain(int x, int y) {
  unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>(h & 0xffff) / 65535.0f;
}

TextureDef texture(std::string name, int w, int h, auto&& pixel) {
  TextureDef t{std::move(name), w, h, {}};
  t.rgba.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const glm::vec4 c = glm::clamp(pixel(x, y), glm::vec4(0.0f), glm::vec4(1.0f));
      for (int k = 0; k < 4; ++k) t.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + k] = static_cast<unsigned char>(c[k] * 255.0f + 0.5f);
    }
  return t;
}

// Paint with a little grain and soft panel seams, so a body reads as metal panels, not flat colour.
TextureDef body_paint(const std::string& name, glm::vec3 base) {
  return texture(name, 64, 64, [&](int x, int y) {
    float shade = 0.96f + 0.05f * grain(x, y);
    if (x % 32 == 0 || y % 32 == 0) shade *= 0.82f;
    return glm::vec4(base * shade, 1.0f);
  });
}

// A 3x5 pixel font for the route signs and number plates: each glyph is five rows of three bits.
struct Glyph {
  char c;
  std::uint16_t rows[5];
};
constexpr Glyph kFont[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'G', {3, 4, 5, 5, 3}},
    {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'-', {0, 0, 7, 0, 0}},
};

// Whether font pixel (gx, gy) of `text`, drawn from its top left with one blank column between
// glyphs, is set.
bool text_pixel(const std::string& text, int gx, int gy) {
  if (gx < 0 || gy < 0 || gy >= 5) return false;
  const std::size_t i = static_cast<std::size_t>(gx / 4);
  if (i >= text.size() || gx % 4 == 3) return false;
  for (const Glyph& g : kFont)
    if (g.c == text[i]) return (g.rows[gy] >> (2 - gx % 4)) & 1;
  return false;
}

// The rear and front signs and the plate share one texture: the route sign's amber dots on black in
// rows 0-23, the white plate with black letters in rows 24-39 of the left half.
constexpr int kDecalW = 128, kDecalH = 64;
constexpr glm::vec4 kSignUv{0.0f, 0.0f, 1.0f, 24.0f / kDecalH};  // u0, v0 (top), u1, v1 (bottom)
constexpr glm::vec4 kPlateUv{0.0f, 24.0f / kDecalH, 0.5f, 40.0f / kDecalH};

TextureDef bus_decals(const std::string& name, const std::string& route, const std::string& plate) {
  const int sign_cols = static_cast<int>(route.size()) * 4 - 1;
  const int plate_cols = static_cast<int>(plate.size()) * 4 - 1;
  return texture(name, kDecalW, kDecalH, [&](int x, int y) {
    if (y < 24) {
      // Each font pixel a dot of 3x3 texels, lit at its centre like an LED.
      const int gx = (x - (kDecalW - sign_cols * 3) / 2), gy = y - 5;
      const int fx = gx < 0 ? -1 : gx / 3, fy = gy < 0 ? -1 : gy / 3;
      if (text_pixel(route, fx, fy)) {
        const bool centre = gx % 3 == 1 && gy % 3 == 1;
        return centre ? rgb(1.0f, 0.78f, 0.2f) : rgb(0.85f, 0.5f, 0.08f);
      }
      return (x % 3 == 1 && y % 3 == 1) ? rgb(0.12f, 0.08f, 0.04f) : rgb(0.03f, 0.03f, 0.03f);
    }
    if (y < 40 && x < 64) {
      const int px = x, py = y - 24;
      if (px < 1 || px > 62 || py < 1 || py > 14) return rgb(0.1f, 0.1f, 0.1f);
      const int gx = (px - (64 - plate_cols * 2) / 2), gy = py - 3;
      const bool ink = gx >= 0 && gy >= 0 && text_pixel(plate, gx / 2, gy / 2);
      return ink ? rgb(0.08f, 0.08f, 0.1f) : rgb(0.95f, 0.95f, 0.92f);
    }
    return rgb(0.03f, 0.03f, 0.03f);
  });
}

// A flat decal looking down +z (`facing` 1) or -z (-1) centred at `c`, showing the texture
// rectangle `uv` the right way up (glTF's v runs down the image).
void decal(MeshBuilder& b, int material, glm::vec3 c, glm::vec2 size, float facing, glm::vec4 uv) {
  const float hx = -size.x * 0.5f * facing, hy = size.y * 0.5f;
  // The view shows +x to the right of an eye looking down +z: u runs from b's side to a's.
  b.quad(material, {c.x + hx, c.y - hy, c.z}, {c.x - hx, c.y - hy, c.z}, {c.x - hx, c.y + hy, c.z},
         {c.x + hx, c.y + hy, c.z}, {uv.z, uv.w}, {uv.x, uv.y});
}

struct BusSpec {
  std::string name;
  glm::vec3 paint, stripe;
  float length, z_center, width;
  float floor, belt, roof;  // heights: floor of the saloon, bottom of the windows, roof
  float door_z;
  float wheel_z_front, wheel_z_rear, wheel_x;
  bool hood = false;         // a bonneted minibus
  bool double_deck = false;  // a second row of windows
  bool roof_box = false;     // a coach's air-conditioning box
  std::string route = "", plate = "";  // the route sign's words and the number plate
};

// A seated figure for the driver and passengers visible through the windows (not skinned).
void seated_figure(MeshBuilder& b, glm::vec3 at, int skin, int shirt, int trousers) {
  b.box(trousers, at + glm::vec3(0, 0.25f, 0.2f), {0.36f, 0.16f, 0.45f});
  b.box(trousers, at + glm::vec3(0, 0.0f, 0.42f), {0.32f, 0.5f, 0.14f});
  b.box(shirt, at + glm::vec3(0, 0.62f, 0.0f), {0.44f, 0.6f, 0.26f});
  b.sphere(skin, at + glm::vec3(0, 1.08f, 0.02f), {0.12f, 0.14f, 0.13f}, 6, 8);
}

Document make_bus(const BusSpec& s) {
  Document d;
  const int paint_tex = static_cast<int>(d.textures.size());
  d.textures.push_back(body_paint(s.name + "Paint", s.paint));
  const int paint = d.material({"Paint", rgb(1, 1, 1), paint_tex});
  const int stripe = d.material({"Stripe", glm::vec4(s.stripe, 1.0f)});
  const int dark = d.material({"Trim", rgb(0.07f, 0.07f, 0.08f)});
  // Dark, so the saloon behind it shows as a hint and its lights as a glow, not the paint behind.
  const int glass = d.material({"Glass", rgb(0.08f, 0.12f, 0.16f, 0.55f), -1, false, 0.1f});
  const int interior = d.material({"Interior", rgb(0.32f, 0.33f, 0.36f)});
  const int seat = d.material({"Seat", rgb(0.18f, 0.28f, 0.55f)});
  const int lamp = d.material({"Headlamp", rgb(1.0f, 0.96f, 0.78f), -1, true});
  const int tail = d.material({"TailLamp", rgb(0.85f, 0.08f, 0.05f), -1, true});
  const int amber = d.material({"Indicator", rgb(1.0f, 0.55f, 0.05f), -1, true});
  const int chrome = d.material({"Chrome", rgb(0.75f, 0.77f, 0.8f), -1, false, 0.3f});
  const int skin = d.material({"Skin", rgb(0.8f, 0.62f, 0.48f)});
  const int shirt = d.material({"DriverShirt", rgb(0.25f, 0.35f, 0.55f)});
  const int trousers = d.material({"DriverTrousers", rgb(0.15f, 0.16f, 0.2f)});
  const int decal_tex = static_cast<int>(d.textures.size());
  d.textures.push_back(bus_decals(s.name + "Signs", s.route, s.plate));
  const int sign = d.material({"RouteSign", rgb(1, 1, 1), decal_tex, true});
  const int plate = d.material({"Plate", rgb(1, 1, 1), decal_tex});
  const int cabin_light = d.material({"CabinLight", rgb(1.0f, 0.95f, 0.82f), -1, true});
  const int lens = d.material({"LampLens", rgb(0.82f, 0.82f, 0.78f), -1, false, 0.2f});

  const int mesh = d.mesh(s.name);
  MeshBuilder& b = d.meshes[mesh].builder;
  const float hw = s.width * 0.5f;
  const float z0 = s.z_center - s.length * 0.5f, z1 = s.z_center + s.length * 0.5f;
  const float skirt = 0.3f;

  // Lower body: rounded at the bottom edges, in the paint; the stripe runs just below the windows.
  b.extrude_z(paint, rounded_rect(-hw, skirt, hw, s.belt, 0.18f, 0.0f, 3), z0, z1, true, 0.25f);
  b.box(stripe, {0, s.belt - 0.16f, s.z_center}, {s.width + 0.02f, 0.18f, s.length + 0.02f});
  b.box(dark, {0, skirt + 0.06f, s.z_center}, {s.width - 0.1f, 0.16f, s.length - 0.2f});

  // The window band: glass sides with pillars, a tall windscreen and a rear window.
  auto window_band = [&](float y0, float y1, bool front_glass) {
    const float h = y1 - y0;
    b.box(glass, {hw - 0.02f, (y0 + y1) * 0.5f, s.z_center}, {0.03f, h, s.length - 0.3f});
    b.box(glass, {-hw + 0.02f, (y0 + y1) * 0.5f, s.z_center}, {0.03f, h, s.length - 0.3f});
    const int pillars = static_cast<int>(s.length / 1.6f);
    for (int i = 0; i <= pillars; ++i) {
      const float z = z0 + 0.15f + (s.length - 0.3f) * i / pillars;
      if (std::abs(z - s.door_z) < 0.65f) continue;  // the door opening has no pillar
      b.box(paint, {hw - 0.02f, (y0 + y1) * 0.5f, z}, {0.06f, h, 0.12f}, 0.25f);
      b.box(paint, {-hw + 0.02f, (y0 + y1) * 0.5f, z}, {0.06f, h, 0.12f}, 0.25f);
    }
    b.box(front_glass ? glass : paint, {0, (y0 + y1) * 0.5f, z1 - 0.02f}, {s.width - 0.12f, h, 0.03f}, 0.25f);
    b.box(paint, {hw - 0.08f, (y0 + y1) * 0.5f, z1 - 0.05f}, {0.16f, h, 0.1f}, 0.25f);
    b.box(paint, {-hw + 0.08f, (y0 + y1) * 0.5f, z1 - 0.05f}, {0.16f, h, 0.1f}, 0.25f);
    // The rear window sits in a frame, set back, so the back row and the ceiling lights show through.
    const float frame = 0.14f, mid = (y0 + y1) * 0.5f;
    b.box(glass, {0, mid, z0 + 0.07f}, {s.width - 2 * frame, h - 0.08f, 0.02f});
    for (float x : {hw - frame * 0.5f, -hw + frame * 0.5f}) b.box(paint, {x, mid, z0 + 0.07f}, {frame, h, 0.1f}, 0.25f);
    for (float y : {y0 + 0.02f, y1 - 0.02f}) b.box(paint, {0, y, z0 + 0.07f}, {s.width - 2 * frame, 0.04f, 0.1f}, 0.25f);
    for (float x : {-hw + 0.55f, hw - 0.55f}) b.box(cabin_light, {x, y1 - 0.03f, s.z_center}, {0.1f, 0.03f, s.length - 1.4f});
  };
  float top = s.roof;
  if (s.double_deck) {
    const float mid = s.belt + (s.roof - s.belt) * 0.48f;
    window_band(s.belt, mid - 0.25f, true);
    b.extrude_z(paint, rounded_rect(-hw, mid - 0.25f, hw, mid + 0.25f, 0.0f, 0.0f, 1), z0, z1, false, 0.25f);
    // The upper deck's floor and back row, as the lower deck's, through its rear window.
    b.box(interior, {0, mid + 0.256f, s.z_center}, {s.width - 0.08f, 0.012f, s.length - 0.3f});
    b.box(seat, {0, mid + 0.55f, z0 + 0.2f}, {s.width - 0.3f, 0.55f, 0.1f});
    window_band(mid + 0.25f, s.roof - 0.25f, true);
    top = s.roof - 0.25f;
  } else {
    window_band(s.belt, s.roof - 0.28f, true);
    top = s.roof - 0.28f;
  }
  // The roof, rounded at its top edges.
  b.extrude_z(paint, rounded_rect(-hw, top, hw, s.roof, 0.0f, 0.22f, 3), z0, z1, true, 0.25f);
  if (s.roof_box) b.box(chrome, {0, s.roof + 0.15f, s.z_center - 1.0f}, {s.width * 0.75f, 0.3f, s.length * 0.5f});
  if (s.hood) {
    b.extrude_z(paint, rounded_rect(-hw + 0.1f, skirt, hw - 0.1f, s.belt - 0.1f, 0.15f, 0.25f, 3), z1, z1 + 1.4f,
                true, 0.25f);
    b.box(dark, {0, s.belt * 0.55f, z1 + 1.41f}, {s.width * 0.55f, 0.35f, 0.03f});  // grille
  }
  const float front = s.hood ? z1 + 1.4f : z1;

  // Saloon: floor, seat rows each side of the aisle, the driver at the wheel.
  b.box(interior, {0, s.floor, s.z_center}, {s.width - 0.1f, 0.05f, s.length - 0.2f});
  for (float z = z0 + 0.8f; z < z1 - 2.2f; z += 0.95f) {
    if (std::abs(z - s.door_z) < 0.8f) continue;
    for (float x : {-hw + 0.5f, hw - 0.5f}) {
      b.box(seat, {x, s.floor + 0.45f, z}, {0.8f, 0.12f, 0.45f});
      b.box(seat, {x, s.floor + 0.8f, z - 0.2f}, {0.8f, 0.6f, 0.08f});
    }
  }
  // The lower body is solid: the windows look down onto its top, which reads as the saloon's floor.
  b.box(interior, {0, s.belt + 0.006f, s.z_center}, {s.width - 0.08f, 0.012f, s.length - 0.3f});
  // The back row across the saloon, seen through the rear window.
  b.box(seat, {0, s.floor + 0.5f, z0 + 0.38f}, {s.width - 0.3f, 0.14f, 0.4f});
  b.box(seat, {0, s.floor + 0.85f, z0 + 0.2f}, {s.width - 0.3f, 0.55f, 0.1f});
  const glm::vec3 driver{-hw + 0.6f, s.floor + 0.35f, z1 - 1.2f};
  b.box(seat, driver + glm::vec3(0, 0.1f, 0), {0.5f, 0.12f, 0.5f});
  b.box(seat, driver + glm::vec3(0, 0.5f, -0.25f), {0.5f, 0.7f, 0.08f});
  seated_figure(b, driver + glm::vec3(0, 0.15f, 0), skin, shirt, trousers);
  b.box(dark, {0, s.belt - 0.1f, z1 - 0.35f}, {s.width - 0.2f, 0.3f, 0.5f});  // dashboard
  b.cylinder_y(dark, driver + glm::vec3(0, 0.75f, 0.55f), 0.2f, 0.04f, 10);

  // Lamps and mirrors.
  const float lamp_y = s.hood ? s.belt * 0.6f : 0.95f;
  for (float x : {-hw + 0.3f, hw - 0.3f}) {
    b.box(lamp, {x, lamp_y, front + 0.01f}, {0.36f, 0.2f, 0.04f});
    b.box(amber, {x + (x < 0 ? 0.28f : -0.28f), lamp_y, front + 0.01f}, {0.14f, 0.12f, 0.04f});
    // The rear cluster in a dark housing: tail, indicator above, reversing lamp inboard, where the
    // bus's switched lamps (buses.json) light over them.
    const float in = x < 0 ? 1.0f : -1.0f;
    b.box(dark, {x + in * 0.1f, 1.08f, z0 - 0.005f}, {0.64f, 0.7f, 0.03f});
    b.box(tail, {x, 0.95f, z0 - 0.01f}, {0.3f, 0.3f, 0.04f});
    b.box(amber, {x, 1.3f, z0 - 0.01f}, {0.2f, 0.14f, 0.04f});
    b.box(lens, {x + in * 0.32f, 0.95f, z0 - 0.01f}, {0.14f, 0.14f, 0.04f});
    b.box(tail, {x - in * 0.12f, 0.58f, z0 - 0.152f}, {0.14f, 0.06f, 0.01f});  // reflector on the bumper
    const float mx = x < 0 ? -hw - 0.3f : hw + 0.3f;
    b.box(dark, {(x < 0 ? -hw - 0.15f : hw + 0.15f), s.belt + 0.5f, front - 0.05f}, {0.3f, 0.05f, 0.05f});
    b.box(dark, {mx, s.belt + 0.35f, front - 0.05f}, {0.08f, 0.4f, 0.22f});
  }
  b.box(dark, {0, 0.62f, front + 0.06f}, {s.width, 0.26f, 0.14f});  // bumper
  b.box(dark, {0, 0.6f, z0 - 0.07f}, {s.width + 0.04f, 0.3f, 0.16f});
  b.box(chrome, {0, 0.73f, z0 - 0.152f}, {s.width - 0.4f, 0.025f, 0.01f});
  // The engine's grille and the number plates, in a dark surround.
  for (int i = 0; i < 4; ++i) b.box(dark, {0, 1.02f + 0.07f * i, z0 - 0.012f}, {2.0f * (hw - 0.8f), 0.035f, 0.025f});
  b.box(dark, {0, 0.86f, z0}, {0.58f, 0.18f, 0.02f});
  decal(b, plate, {0, 0.86f, z0 - 0.012f}, {0.52f, 0.13f}, -1.0f, kPlateUv);
  decal(b, plate, {0, 0.62f, front + 0.132f}, {0.52f, 0.13f}, 1.0f, kPlateUv);
  // Route signs on the roof's ends, lit.
  const float sign_h = s.roof - top - 0.08f, sign_w = sign_h * kDecalW / 24.0f;
  const float sign_y = (top + s.roof) * 0.5f - 0.01f;
  b.box(dark, {0, sign_y, z0}, {sign_w + 0.06f, sign_h + 0.04f, 0.014f});
  decal(b, sign, {0, sign_y, z0 - 0.009f}, {sign_w, sign_h}, -1.0f, kSignUv);
  b.box(dark, {0, sign_y, z1}, {sign_w + 0.06f, sign_h + 0.04f, 0.014f});
  decal(b, sign, {0, sign_y, z1 + 0.009f}, {sign_w, sign_h}, 1.0f, kSignUv);

  // Wheel arches, dark, so the wheels sit in the body.
  for (float z : {s.wheel_z_front, s.wheel_z_rear})
    for (float x : {-hw, hw}) b.box(dark, {x, 0.62f, z}, {0.04f, 0.5f, 1.15f});

  d.node({s.name, -1, {}, {1, 0, 0, 0}, {1, 1, 1}, mesh});
  return d;
}

// The bus wheel: tyre along y (as the wheel objects' cylinders are), a rim with five spokes each side.
// `far`: the stand-in drawn while the wheel is small on screen, where spokes and hub are lost: a
// coarser tyre and a plain rim, a quarter of the triangles.
Document make_wheel(bool far) {
  Document d;
  const int tyre = d.material({"Tyre", rgb(0.06f, 0.06f, 0.06f)});
  const int rim = d.material({"Rim", rgb(0.78f, 0.8f, 0.83f), -1, false, 0.3f});
  const int hub = far ? -1 : d.material({"Hub", rgb(0.3f, 0.3f, 0.32f)});
  const int mesh = d.mesh("Wheel");
  MeshBuilder& b = d.meshes[mesh].builder;
  const int sides = far ? 10 : 20;
  b.cylinder_y(tyre, {0, -0.17f, 0}, 0.5f, 0.34f, sides, false);
  for (float side : {1.0f, -1.0f}) {
    const float y = side * 0.17f;
    b.disc_y(tyre, {0, y, 0}, 0.5f, sides, side > 0);
    b.disc_y(rim, {0, y + side * 0.005f, 0}, 0.32f, far ? 8 : 16, side > 0);
    if (far) continue;
    b.cylinder_y(hub, {0, side > 0 ? y : y - 0.04f, 0}, 0.09f, 0.04f, 8);
    for (int k = 0; k < 5; ++k) {
      b.set_transform(glm::rotate(glm::mat4(1.0f), glm::two_pi<float>() * k / 5.0f, glm::vec3(0, 1, 0)));
      b.box(hub, {0.17f, y + side * 0.012f, 0}, {0.22f, 0.015f, 0.05f});
    }
    b.set_transform(glm::mat4(1.0f));
  }
  d.node({"Wheel", -1, {}, {1, 0, 0, 0}, {1, 1, 1}, mesh});
  return d;
}

// A door leaf 2 m tall, 1.1 m wide, 6 cm thick (scaled by the door's size): framed glass, a rubber edge.
Document make_door() {
  Document d;
  const int frame = d.material({"Frame", rgb(0.1f, 0.1f, 0.11f)});
  const int glass = d.material({"DoorGlass", rgb(0.25f, 0.38f, 0.46f, 0.55f), -1, false, 0.1f});
  const int mesh = d.mesh("DoorLeaf");
  MeshBuilder& b = d.meshes[mesh].builder;
  b.box(glass, {0, 0.1f, 0}, {0.03f, 1.6f, 0.95f});
  b.box(frame, {0, 0.95f, 0}, {0.06f, 0.1f, 1.1f});
  b.box(frame, {0, -0.95f, 0}, {0.06f, 0.1f, 1.1f});
  b.box(frame, {0, -0.7f, 0}, {0.06f, 0.4f, 1.1f});
  b.box(frame, {0, 0, 0.5f}, {0.06f, 2.0f, 0.1f});
  b.box(frame, {0, 0, -0.5f}, {0.06f, 2.0f, 0.1f});
  b.box(frame, {0, 0, 0}, {0.065f, 2.0f, 0.04f});  // where the two leaves meet
  d.node({"DoorLeaf", -1, {}, {1, 0, 0, 0}, {1, 1, 1}, mesh});
  return d;
}

struct CarSpec {
  std::string name;
  glm::vec3 paint;
  float length, width, body_h, cabin_h, cabin_front, cabin_back;  // cabin z range from the centre
  bool van = false;
};

Document make_car(const CarSpec& s) {
  Document d;
  const int paint_tex = static_cast<int>(d.textures.size());
  d.textures.push_back(body_paint(s.name + "Paint", s.paint));
  const int paint = d.material({"Paint", rgb(1, 1, 1), paint_tex, false, 0.4f});
  const int glass = d.material({"Glass", rgb(0.15f, 0.2f, 0.25f, 0.75f), -1, false, 0.1f});
  const int dark = d.material({"Trim", rgb(0.06f, 0.06f, 0.07f)});
  const int lamp = d.material({"Headlamp", rgb(1.0f, 0.96f, 0.8f), -1, true});
  const int tail = d.material({"TailLamp", rgb(0.85f, 0.08f, 0.05f), -1, true});
  const int mesh = d.mesh(s.name);
  MeshBuilder& b = d.meshes[mesh].builder;
  const float hl = s.length * 0.5f, hw = s.width * 0.5f;
  const float sill = 0.3f;
  // The lower body's side silhouette (z, y), counter-clockwise seen from +x: a wedge nose, a short tail.
  b.extrude_x(paint, {{-hl, sill}, {hl - 0.1f, sill}, {hl, sill + 0.25f}, {hl - 0.15f, s.body_h}, {-hl + 0.1f, s.body_h},
                      {-hl, s.body_h - 0.2f}},
              -hw, hw, false);
  // The cabin: a trapezoid of glass with the roof in paint.
  const float rf = s.van ? s.cabin_front - 0.2f : s.cabin_front - 0.45f, rb = s.van ? s.cabin_back : s.cabin_back + 0.25f;
  b.extrude_x(glass, {{s.cabin_back, s.body_h}, {s.cabin_front, s.body_h}, {rf, s.body_h + s.cabin_h - 0.06f},
                      {rb, s.body_h + s.cabin_h - 0.06f}},
              -hw + 0.08f, hw - 0.08f, false);
  b.box(paint, {0, s.body_h + s.cabin_h - 0.03f, (rf + rb) * 0.5f}, {s.width - 0.12f, 0.06f, rf - rb}, 0.3f);
  b.box(paint, {0, s.body_h + s.cabin_h * 0.5f, (rf + rb) * 0.5f}, {s.width - 0.14f, s.cabin_h * 0.9f, 0.08f}, 0.3f);
  for (float x : {-hw + 0.25f, hw - 0.25f}) {
    b.box(lamp, {x, s.body_h - 0.12f, hl - 0.08f}, {0.3f, 0.1f, 0.1f});
    b.box(tail, {x, s.body_h - 0.1f, -hl - 0.005f}, {0.28f, 0.12f, 0.03f});
  }
  b.box(dark, {0, sill + 0.08f, hl + 0.02f}, {s.width, 0.16f, 0.06f});
  b.box(dark, {0, sill + 0.08f, -hl - 0.02f}, {s.width, 0.16f, 0.06f});
  d.node({s.name, -1, {}, {1, 0, 0, 0}, {1, 1, 1}, mesh});
  return d;
}

glm::quat about_x(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0)); }

// A passenger: a skinned low-poly figure (feet at the origin, facing +z) with a looping "walk"
// and a held "sit" pose. Joints: hips, torso, head, each thigh and shin, each arm.
Document make_person(const std::string& name, glm::vec3 skin_c, glm::vec3 top_c, glm::vec3 legs_c, bool skirt_top,
                     bool bag) {
  Document d;
  const int skin = d.material({"Skin", glm::vec4(skin_c, 1)});
  const int top = d.material({"Top", glm::vec4(top_c, 1)});
  const int legs = d.material({"Legs", glm::vec4(legs_c, 1)});
  const int shoes = d.material({"Shoes", rgb(0.1f, 0.08f, 0.07f)});
  const int hair = d.material({"Hair", rgb(0.15f, 0.1f, 0.06f)});
  const int bag_m = d.material({"Bag", rgb(0.45f, 0.3f, 0.18f)});

  const int mesh = d.mesh(name, true);
  const int root = d.node({name, -1, {}, {1, 0, 0, 0}, {1, 1, 1}, mesh, 0});
  const int hips = d.node({"Hips", root, {0, 0.92f, 0}});
  const int torso = d.node({"Torso", hips, {0, 0.12f, 0}});
  const int head = d.node({"Head", torso, {0, 0.5f, 0}});
  const int thigh_l = d.node({"ThighL", hips, {-0.1f, -0.02f, 0}});
  const int shin_l = d.node({"ShinL", thigh_l, {0, -0.44f, 0}});
  const int thigh_r = d.node({"ThighR", hips, {0.1f, -0.02f, 0}});
  const int shin_r = d.node({"ShinR", thigh_r, {0, -0.44f, 0}});
  const int arm_l = d.node({"ArmL", torso, {-0.24f, 0.44f, 0}});
  const int arm_r = d.node({"ArmR", torso, {0.24f, 0.44f, 0}});
  d.nodes[root].skin = 0;
  d.skins.push_back({{hips, torso, head, thigh_l, shin_l, thigh_r, shin_r, arm_l, arm_r}});

  MeshBuilder& b = d.meshes[mesh].builder;
  auto part = [&](std::uint16_t joint) { b.set_joint(joint); };
  part(0);
  b.box(skirt_top ? top : legs, {0, 0.92f, 0}, {0.36f, 0.16f, 0.22f});
  part(1);
  b.box(top, {0, 1.32f, 0}, {0.4f, 0.56f, 0.24f});
  b.box(top, {0, 1.1f, 0}, {0.36f, 0.2f, 0.22f});
  if (bag) b.box(bag_m, {0, 1.3f, -0.18f}, {0.3f, 0.38f, 0.14f});
  part(2);
  b.box(skin, {0, 1.6f, 0}, {0.1f, 0.1f, 0.1f});
  b.sphere(skin, {0, 1.74f, 0.01f}, {0.11f, 0.13f, 0.12f}, 6, 8);
  b.sphere(hair, {0, 1.8f, -0.02f}, {0.115f, 0.09f, 0.12f}, 4, 8);
  for (int side = 0; side < 2; ++side) {
    const float x = side ? 0.1f : -0.1f;
    part(static_cast<std::uint16_t>(side ? 5 : 3));
    b.box(skirt_top && side == 0 ? top : legs, {x, 0.68f, 0}, {0.15f, 0.46f, 0.16f});
    if (skirt_top) b.box(top, {x, 0.8f, 0}, {0.2f, 0.2f, 0.24f});
    part(static_cast<std::uint16_t>(side ? 6 : 4));
    b.box(skirt_top ? skin : legs, {x, 0.27f, 0}, {0.12f, 0.44f, 0.13f});
    b.box(shoes, {x, 0.04f, 0.04f}, {0.13f, 0.08f, 0.26f});
  }
  for (int side = 0; side < 2; ++side) {
    const float x = side ? 0.27f : -0.27f;
    part(static_cast<std::uint16_t>(side ? 8 : 7));
    b.box(top, {x, 1.36f, 0}, {0.1f, 0.3f, 0.12f});
    b.box(skin, {x, 1.1f, 0}, {0.08f, 0.26f, 0.09f});
  }
  b.set_joint(0);

  // Walk: a one-second cycle of two steps; legs and arms swing in opposition, the hips dip each step.
  AnimationDef walk{"walk", {}};
  const std::vector<float> t{0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  auto swing = [&](int node, std::vector<float> degrees) {
    AnimationDef::Channel c{node, "rotation", t, {}};
    for (float a : degrees) {
      const glm::quat q = about_x(a);
      c.values.push_back({q.x, q.y, q.z, q.w});
    }
    walk.channels.push_back(c);
  };
  // Time 0 is standing straight, so a figure that stops between strides stands naturally.
  swing(thigh_l, {0, -25, 0, 25, 0});
  swing(thigh_r, {0, 25, 0, -25, 0});
  swing(shin_l, {0, 5, 0, 20, 0});
  swing(shin_r, {0, 20, 0, 5, 0});
  swing(arm_l, {0, 20, 0, -20, 0});
  swing(arm_r, {0, -20, 0, 20, 0});
  AnimationDef::Channel bob{hips, "translation", t, {}};
  for (float y : {0.92f, 0.9f, 0.92f, 0.9f, 0.92f}) bob.values.push_back({0, y, 0, 0});
  walk.channels.push_back(bob);
  d.animations.push_back(walk);

  // Sit: thighs forward, shins down, hips lowered onto a seat about 0.45 m high.
  AnimationDef sit{"sit", {}};
  auto hold = [&](int node, float degrees) {
    const glm::quat q = about_x(degrees);
    sit.channels.push_back({node, "rotation", {0.0f, 1.0f}, {{q.x, q.y, q.z, q.w}, {q.x, q.y, q.z, q.w}}});
  };
  hold(thigh_l, -90);
  hold(thigh_r, -90);
  hold(shin_l, 90);
  hold(shin_r, 90);
  hold(arm_l, -25);
  hold(arm_r, -25);
  sit.channels.push_back({hips, "translation", {0.0f, 1.0f}, {{0, 0.5f, 0, 0}, {0, 0.5f, 0, 0}}});
  d.animations.push_back(sit);
  return d;
}

// The loader's fixture: one skinned mesh of two boxes on two joints and a one-second animation.
Document make_fixture() {
  Document d;
  const int red = d.material({"Red", rgb(1, 0, 0)});
  d.textures.push_back(texture("Checker", 4, 4, [](int x, int y) {
    return (x + y) % 2 ? glm::vec4(1) : glm::vec4(0, 0, 0, 1);
  }));
  const int chk = d.material({"Checker", rgb(1, 1, 1), 0});
  const int mesh = d.mesh("Tiny", true);
  const int root = d.node({"Tiny", -1, {}, {1, 0, 0, 0}, {1, 1, 1}, mesh, 0});
  const int base = d.node({"Base", root, {0, 0, 0}});
  const int tip = d.node({"Tip", base, {0, 1, 0}});
  d.skins.push_back({{base, tip}});
  MeshBuilder& b = d.meshes[mesh].builder;
  b.set_joint(0);
  b.box(red, {0, 0.5f, 0}, {0.2f, 1.0f, 0.2f});
  b.set_joint(1);
  b.box(chk, {0, 1.5f, 0}, {0.2f, 1.0f, 0.2f});
  AnimationDef bend{"bend", {}};
  const glm::quat q0 = about_x(0), q1 = about_x(90);
  bend.channels.push_back({tip, "rotation", {0.0f, 1.0f}, {{q0.x, q0.y, q0.z, q0.w}, {q1.x, q1.y, q1.z, q1.w}}});
  d.animations.push_back(bend);
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [FIXTURE_DIR]\n", argv[0]);
    return 2;
  }
  try {
    const fs::path out = argv[1];
    fs::create_directories(out);
    const BusSpec buses[] = {
        {"Bus0", {0.95f, 0.75f, 0.1f}, {0.95f, 0.95f, 0.95f}, 10.0f, 0.0f, 2.5f, 0.75f, 1.55f, 3.0f, 3.7f, 2.8f, -2.8f, 1.13f, false, false, false, "12 CENTRAL", "BL-012"},
        {"Bus1", {0.98f, 0.6f, 0.05f}, {0.06f, 0.06f, 0.07f}, 7.6f, -0.7f, 2.4f, 0.75f, 1.55f, 2.75f, 2.4f, 2.3f, -2.9f, 1.08f, true, false, false, "7 HILLS", "BL-207"},
        {"Bus2", {0.15f, 0.35f, 0.8f}, {0.75f, 0.77f, 0.8f}, 12.0f, 0.0f, 2.55f, 1.05f, 1.8f, 3.35f, 4.7f, 3.4f, -3.4f, 1.155f, false, false, true, "X9 AIRPORT", "BL-900"},
        {"Bus3", {0.8f, 0.1f, 0.1f}, {0.95f, 0.9f, 0.75f}, 10.0f, 0.0f, 2.5f, 0.75f, 1.45f, 4.25f, 3.7f, 2.9f, -2.9f, 1.13f, false, true, false, "24 MARKET", "BL-324"},
        {"Bus4", {0.2f, 0.75f, 0.45f}, {0.95f, 0.95f, 0.95f}, 11.0f, 0.0f, 2.5f, 0.75f, 1.55f, 3.0f, 4.2f, 3.1f, -3.1f, 1.13f, false, false, false, "5 STATION", "BL-405"},
    };
    for (const auto& s : buses) write_glb(make_bus(s), out / (s.name + ".glb"));
    write_glb(make_wheel(false), out / "BusWheel.glb");
    write_glb(make_wheel(true), out / "BusWheel_far.glb");
    write_glb(make_door(), out / "BusDoor.glb");
    const CarSpec cars[] = {
        // All the size of the traffic car's collider (1.9 x 4.3 m), so each kind drives the same.
        {"CarHatch", {0.8f, 0.15f, 0.12f}, 4.0f, 1.85f, 0.95f, 0.55f, 0.6f, -1.6f},
        {"CarSedan", {0.2f, 0.35f, 0.6f}, 4.3f, 1.9f, 0.9f, 0.5f, 0.7f, -1.1f},
        {"CarVan", {0.92f, 0.92f, 0.9f}, 4.3f, 1.9f, 0.95f, 0.75f, 1.2f, -2.05f, true},
        {"CarTaxi", {0.95f, 0.78f, 0.1f}, 4.3f, 1.9f, 0.9f, 0.5f, 0.7f, -1.1f},
    };
    for (const auto& c : cars) write_glb(make_car(c), out / (c.name + ".glb"));
    const struct {
      const char* name;
      glm::vec3 skin, top, legs;
      bool skirt, bag;
    } people[] = {
        {"Person0", {0.96f, 0.8f, 0.66f}, {0.85f, 0.2f, 0.2f}, {0.2f, 0.22f, 0.3f}, false, false},
        {"Person1", {0.72f, 0.52f, 0.38f}, {0.2f, 0.5f, 0.9f}, {0.25f, 0.25f, 0.28f}, false, true},
        {"Person2", {0.45f, 0.31f, 0.22f}, {0.25f, 0.7f, 0.3f}, {0.3f, 0.25f, 0.2f}, true, false},
        {"Person3", {0.9f, 0.72f, 0.58f}, {0.95f, 0.75f, 0.2f}, {0.15f, 0.2f, 0.45f}, false, false},
        {"Person4", {0.6f, 0.42f, 0.3f}, {0.6f, 0.3f, 0.75f}, {0.12f, 0.12f, 0.14f}, true, true},
    };
    for (const auto& p : people) write_glb(make_person(p.name, p.skin, p.top, p.legs, p.skirt, p.bag), out / (std::string(p.name) + ".glb"));
    if (argc > 2) {
      fs::create_directories(argv[2]);
      write_glb(make_fixture(), fs::path(argv[2]) / "tiny.glb");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "busline_models: %s\n", e.what());
    return 1;
  }
  return 0;
}
