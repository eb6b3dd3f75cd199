// The tilt sensor's readings and whether they still come.
#include "driving/TiltSensor.h"

#include <algorithm>

#include "driving/Driving.h"
#include "engine/Engine.h"

namespace driving {

double TiltSensor::last_ = 0.0;
bool TiltSensor::heard_ = false;

void TiltSensor::reading(float steer) {
  DriveInput::tilt.steer = std::clamp(steer, -1.0f, 1.0f);
  // The steering above is stored even with no engine running; only the time stamp needs the
  // engine's clock.
  if (!engine::Engine::running()) return;
  last_ = engine::eng().clock.unscaled;
  heard_ = true;
}

bool TiltSensor::live() {
  if (!heard_ || !engine::Engine::running()) return false;
  // A new engine's clock starts again from 0: a stamp of 40 read at 2 gives -38, which counts as
  // silent.
  const double since = engine::eng().clock.unscaled - last_;
  return since >= 0.0 && since <= fresh;
}

void TiltSensor::reset() {
  DriveInput::tilt = {};
  last_ = 0.0;
  heard_ = false;
}

}  // namespace driving
