// Switching the bus's lamp objects from its driving state.
#include "driving/BusLamps.h"

#include <cmath>

#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"

namespace driving {

void BusLamps::describe(engine::Describe<BusLamps>& d) {
  d.field("brake", &BusLamps::brake)
      .field("reversing", &BusLamps::reversing)
      .field("left", &BusLamps::left)
      .field("right", &BusLamps::right)
      .field("head", &BusLamps::head)
      .field("dark_ambient", &BusLamps::dark_ambient);
}

// An unset lamp is skipped, and set_active is called only on a change, so update can call this
// every frame.
void BusLamps::show(const engine::ObjRef& lamp, bool on) {
  if (engine::GameObject* o = lamp.get(); o && o->active_self() != on) o->set_active(on);
}

void BusLamps::start() {
  controller_ = object().get<VehicleController>();
  const glm::vec4 a = scene().ambient;
  // Weighted brightness: ambient 0.5, 0.4, 0.4 gives 0.43, below the default 0.45, so the
  // headlights come on.
  show(head, 0.3f * a.r + 0.59f * a.g + 0.11f * a.b < dark_ambient);
  show(brake, false);
  show(reversing, false);
  show(left, false);
  show(right, false);
}

void BusLamps::update() {
  const float dt = static_cast<float>(engine::delta_time());
  // With no time passing, the lamps and the blink phase stay as they are.
  if (dt <= 0.0f) return;
  const DriveInput in = object().tag == "Player" ? gather_input() : DriveInput{};
  const float speed = controller_ ? controller_->current_speed() : 0.0f;  // km/h, forward positive
  // Needs forward motion, because the same pedal drives the bus backwards from a standstill.
  show(brake, in.brake > 0.05f && speed > 0.5f);
  show(reversing, speed < -0.5f);
  // A hard turn at town speed signals; the signal goes on a moment after the wheel straightens.
  const int want = std::fabs(speed) < 30.0f && std::fabs(in.steer) > 0.5f ? (in.steer < 0.0f ? -1 : 1) : 0;
  if (want != 0) {
    // A new side starts its flash from the lit half; holding the same turn leaves the rhythm
    // alone.
    if (want != side_) blink_ = 0.0f;
    side_ = want;
    hold_ = 1.2f;
  } else if ((hold_ -= dt) <= 0.0f) {
    side_ = 0;
  }
  // 1.5 flashes a second: about 0.33 s lit, then 0.33 s dark.
  blink_ = std::fmod(blink_ + dt * 1.5f, 1.0f);
  const bool lit = side_ != 0 && blink_ < 0.5f;
  show(left, lit && side_ < 0);
  show(right, lit && side_ > 0);
  const glm::vec4 a = scene().ambient;
  show(head, 0.3f * a.r + 0.59f * a.g + 0.11f * a.b < dark_ambient);
}

}  // namespace driving
