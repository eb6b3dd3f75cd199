// The keyboard steering ramp: towards the held key's lock at one rate, back to the middle faster.
#include "driving/SteerRamp.h"

#include <algorithm>
#include <cmath>

namespace driving {

float SteerRamp::lock(float speed_kmh) const {
  const float v = std::fabs(speed_kmh);
  if (v <= full_lock_below || top_kmh <= full_lock_below) return 1.0f;
  const float t = std::min((v - full_lock_below) / (top_kmh - full_lock_below), 1.0f);
  return 1.0f + (std::clamp(lock_at_top, 0.0f, 1.0f) - 1.0f) * t;
}

float SteerRamp::update(int direction, float dt, float speed_kmh) {
  if (dt <= 0.0f) return value_;
  const int dir = direction > 0 ? 1 : direction < 0 ? -1 : 0;
  const float target = static_cast<float>(dir) * lock(speed_kmh);
  // Centring is quicker than turning in: letting go, swapping keys and losing lock at speed all
  // straighten the wheels at the centring rate.
  const bool straightening = dir == 0 || value_ * static_cast<float>(dir) < 0.0f || std::fabs(value_) > std::fabs(target);
  const float step = (straightening ? centre : rise) * dt;
  if (value_ < target)
    value_ = std::min(value_ + step, target);
  else
    value_ = std::max(value_ - step, target);
  return value_;
}

}  // namespace driving
