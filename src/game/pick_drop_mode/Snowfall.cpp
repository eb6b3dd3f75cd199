// Snowfall: keeps the flakes in front of the driving camera falling, for the snow levels.
#include "game/pick_drop_mode/Snowfall.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/data/Describe.h"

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
}  // namespace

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
