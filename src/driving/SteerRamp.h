// The keyboard's steering keys turned into a steering input that ramps in while a key is held and
// centres back when it is let go, with less lock at speed, as a thumb on a stick would steer.
#pragma once

namespace driving {

class SteerRamp {
 public:
  float rise = 2.0f;              // 1/s: a held key reaches full lock in half a second
  float centre = 4.0f;            // 1/s: let go (or the other key), the wheel is straight in a quarter
  float full_lock_below = 20.0f;  // km/h
  float top_kmh = 80.0f;          // at and above it the keys give only `lock_at_top`
  float lock_at_top = 0.5f;

  // One step of `dt` seconds with the keys saying `direction` (-1 left, 0 none, 1 right) at
  // `speed_kmh`; returns the steering input, -1 .. 1.
  float update(int direction, float dt, float speed_kmh);
  float value() const { return value_; }
  // The most the keys steer at this speed.
  float lock(float speed_kmh) const;
  void reset() { value_ = 0.0f; }

 private:
  float value_ = 0.0f;
};

}  // namespace driving
