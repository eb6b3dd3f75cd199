// Snowfall: keeps the flakes in front of the driving camera falling, for the snow levels.
#include "game/pick_drop_mode/Snowfall.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/render/Render.h"

void Snowfall::describe(engine::Describe<Snowfall>& d) {
  d.field("fall_speed", &Snowfall::fall_speed).field("drift", &Snowfall::drift).field("area", &Snowfall::area);
}

BUSLINE_COMPONENT(Snowfall)

namespace {
// Back into [-half, half] by one remainder. Stepping by the span instead loops for ages on a fast
// flake or a long frame, and forever once the value is so large that adding the span leaves it as it is.
float wrap(float v, float half) {
  if (!(half > 0.0f) || (v >= -half && v <= half)) return v;
  if (!std::isfinite(v)) return 0.0f;
  const float span = 2.0f * half;
  float r = std::fmod(v, span);
  if (r > half) r -= span;
  if (r < -half) r += span;
  return r;
}

// How long a shutter is open: a flake moves this many seconds' way while it is seen.
constexpr float kShutter = 0.025f;
constexpr float kMostStretch = 4.0f;

// 0 to 1, spread evenly over the flakes' indices and the same in every run.
float spread(std::uint32_t i) {
  i = (i + 1u) * 2654435761u;
  i ^= i >> 15;
  i *= 2246822519u;
  i ^= i >> 13;
  return static_cast<float>(i & 0xffffu) / 65535.0f;
}
}  // namespace

void Snowfall::start() {
  const glm::vec2 way(drift, -fall_speed);
  const float speed = glm::length(way);
  // The flake's long axis (its own y) turned onto the way it moves, in the holder's plane.
  const glm::quat along =
      std::isfinite(speed) && speed > 0.0f ? glm::angleAxis(std::atan2(drift, fall_speed), glm::vec3(0, 0, 1)) : glm::quat(1, 0, 0, 0);
  std::uint32_t i = 0;
  for (engine::GameObject* flake : object().children()) {
    // Many small flakes and a few large ones: 0.55 to 1.5 of the size the scene gives.
    const float h = spread(i++);
    const float size = 0.55f + 0.95f * h * h;
    const engine::Renderer* r = flake->get<engine::Renderer>();
    const float across = (r ? r->size.y : 0.05f) * size;
    float stretch = across > 0.0f ? 1.0f + speed * kShutter / across : 1.0f;
    if (!std::isfinite(stretch)) stretch = kMostStretch;
    stretch = std::clamp(stretch, 1.0f, kMostStretch);
    flake->set_local_rotation(along);
    flake->set_local_scale(glm::vec3(size, size * stretch, size));
  }
}

void Snowfall::update() {
  const auto dt = static_cast<float>(engine::delta_time());
  if (dt <= 0.0f) return;
  for (engine::GameObject* flake : object().children()) {
    glm::vec3 at = flake->local_position();
    at.y = wrap(at.y - fall_speed * dt, area.y / 2);
    at.x = wrap(at.x + drift * dt, area.x / 2);
    flake->set_local_position(at);
  }
}
