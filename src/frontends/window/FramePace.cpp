// The frame pace: the loop's period and which frames are drawn.
#include "frontends/window/FramePace.h"

#include <algorithm>

namespace window {

double FramePace::period(Mood mood, double display_hz, int target_rate) {
  double p = 1.0 / std::max(display_hz, 1.0);
  if (target_rate > 0) p = 1.0 / target_rate;
  return mood == Mood::driving ? p : std::max(p, 1.0 / kCalmRate);
}

bool FramePace::draw(Mood mood, std::uint64_t look, bool held, bool forced) {
  const bool due = forced || !drawn_ || mood != Mood::still || held || look != look_ || undrawn_ + 1 >= kStillEvery;
  if (!due) {
    ++undrawn_;
    return false;
  }
  drawn_ = true;
  look_ = look;
  undrawn_ = 0;
  return true;
}

}  // namespace window
