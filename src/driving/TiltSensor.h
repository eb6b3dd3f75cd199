// The device's tilt sensor as the platform hears from it: each reading steers the tilt scheme.
#pragma once

namespace driving {

// The platform passes every reading on; a device without a sensor, a browser that refuses it or
// one that sends nothing never calls. Without a reading in the last `fresh` seconds of the
// engine's real time the tilt scheme shows steer buttons instead (TiltFallback).
struct TiltSensor {
  static constexpr double fresh = 1.0;
  static void reading(float steer);  // -1 left .. 1 right; sets DriveInput::tilt's steering
  static bool live();
  // Readings came once but stopped: the last one must not hold the wheel over.
  static bool gone_quiet() { return heard_ && !live(); }
  static void reset();  // as at program start: nothing heard, tilt steers nothing

 private:
  static double last_;  // the engine's unscaled time of the last reading
  static bool heard_;
};

}  // namespace driving
