// The driving package's globals, its input gathering and its registration with the engine.
#include "driving/Driving.h"

#include <algorithm>

#include "driving/BusLamps.h"
#include "driving/BusSounds.h"
#include "driving/BusWheels.h"
#include "driving/EngineSound.h"
#include "driving/StuckRescue.h"
#include "driving/Street.h"
#include "driving/TrafficDriver.h"
#include "driving/TrafficFlow.h"
#include "driving/TrafficSound.h"
#include "driving/TiltFallback.h"
#include "driving/TiltSensor.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"

namespace driving {

int Settings::control_scheme = 0;
DriveInput DriveInput::keyboard, DriveInput::tilt;
DriveKeys DriveKeys::held;

namespace {
void add_button(const DriveButton& b, DriveInput& in) {
  if (b.action == "gas")
    in.throttle += 1.0f;
  else if (b.action == "brake")
    in.brake += 1.0f;
  else if (b.action == "left")
    in.steer -= 1.0f;
  else if (b.action == "right")
    in.steer += 1.0f;
  else if (b.action == "steer")
    in.steer += b.value;
}

void add_buttons(const engine::GameObject& o, DriveInput& in) {
  for (const engine::GameObject* c : o.children()) {
    if (!c->active_self()) continue;
    if (const auto* b = c->get<DriveButton>(); b && b->held && b->enabled()) add_button(*b, in);
    add_buttons(*c, in);
  }
}

// Whether the walk from `top` reaches `o`: below it, every object on the way switched on.
bool reached(const engine::GameObject& o, const engine::GameObject& top) {
  if (&o == &top) return false;
  for (const engine::GameObject* x = &o; x != &top; x = x->parent())
    if (!x || !x->active_self()) return false;
  return true;
}

// What the walk below the controls object would add. Only held buttons add anything, and mostly
// none or one is: that one goes straight in; with more, the walk keeps their sum in its order.
void add_held(const engine::GameObject& controls, DriveInput& in) {
  const DriveButton* only = nullptr;
  for (const DriveButton* b : DriveButton::all()) {
    if (!b->held || !b->enabled() || !reached(b->object(), controls)) continue;
    if (b->object().get<DriveButton>() != b) continue;  // the walk takes an object's first button
    if (only) {
      add_buttons(controls, in);
      return;
    }
    only = b;
  }
  if (only) add_button(*only, in);
}
}  // namespace

engine::GameObject* find_player(engine::Scene& scene) {
  static engine::ObjectId kept = 0;
  if (engine::GameObject* o = engine::find_object(kept); o && o->is_live() && o->tag == "Player") return o;
  engine::GameObject* found = nullptr;
  scene.for_each_object([&](engine::GameObject& o) {
    if (!found && o.tag == "Player" && o.is_live()) found = &o;
  });
  kept = found ? found->id() : 0;
  return found;
}

bool controls_live() {
  // The on-screen controls object gates every input: while staged scenes hide it, the bus is
  // not the player's. A scene without one (a bare test scene) takes the keyboard as it is.
  const auto& controls = DriveControls::all();
  bool any_live = controls.empty();
  for (const DriveControls* c : controls) any_live = any_live || c->is_live();
  return any_live;
}

DriveInput gather_input() {
  if (!controls_live()) return {};
  const auto& controls = DriveControls::all();
  DriveInput in = DriveInput::keyboard;
  if (DriveKeys::held.gas) in.throttle += 1.0f;
  if (DriveKeys::held.brake) in.brake += 1.0f;
  // Tilt only when the player chose it: a resting phone must not steer the other schemes.
  if (Settings::control_scheme == 1 && !TiltSensor::gone_quiet()) {
    in.throttle += DriveInput::tilt.throttle;
    in.brake += DriveInput::tilt.brake;
    in.steer += DriveInput::tilt.steer;
  }
  for (const DriveControls* c : controls)
    if (c->is_live()) add_held(c->object(), in);
  in.throttle = std::clamp(in.throttle, 0.0f, 1.0f);
  in.brake = std::clamp(in.brake, 0.0f, 1.0f);
  in.steer = std::clamp(in.steer, -1.0f, 1.0f);
  return in;
}

void register_package() {
  static bool done = false;  // twice would describe every field twice
  if (done) return;
  done = true;
  engine::register_component<VehicleController>("VehicleController");
  engine::register_component<CameraRig>("CameraRig");
  engine::register_component<CameraButton>("CameraButton");
  engine::register_component<StuckRescue>("StuckRescue");
  engine::register_component<DriveButton>("DriveButton");
  engine::register_component<DriveControls>("DriveControls");
  engine::register_component<EngineSound>("EngineSound");
  engine::register_component<BusLamps>("BusLamps");
  engine::register_component<BusWheels>("BusWheels");
  engine::register_component<TiltFallback>("TiltFallback");
  engine::register_component<Street>("Street");
  engine::register_component<TrafficDriver>("TrafficDriver");
  engine::register_component<TrafficFlow>("TrafficFlow");
  engine::register_component<TrafficSound>("TrafficSound");
  add_bus_sounds();
}

}  // namespace driving
