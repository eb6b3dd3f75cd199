// The tilt scheme's steer buttons, shown while the sensor is silent.
#include "driving/TiltFallback.h"

#include "driving/TiltSensor.h"
#include "engine/data/Describe.h"

namespace driving {

void TiltFallback::describe(engine::Describe<TiltFallback>& d) {
  d.field("buttons", &TiltFallback::buttons).field("hint", &TiltFallback::hint);
}

void TiltFallback::start() { update(); }

void TiltFallback::update() {
  const bool show = !TiltSensor::live();
  if (engine::GameObject* o = buttons.get(); o && o->active_self() != show) o->set_active(show);
  if (engine::GameObject* h = hint.get(); h && h->active_self() == show) h->set_active(!show);
}

}  // namespace driving
