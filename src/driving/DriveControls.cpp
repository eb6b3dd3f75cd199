// The on-screen controls: shows the child that holds the chosen control scheme's controls, and
// what they show of the input that does not come through them.
#include <algorithm>
#include <cmath>

#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"

namespace driving {

namespace {
constexpr std::size_t scheme_count = 4;
std::vector<DriveControls*> g_all;

const VehicleController* player_bus() {
  if (!engine::Engine::running() || !engine::eng().scene()) return nullptr;
  const engine::GameObject* bus = find_player(engine::current_scene());
  return bus ? bus->get<VehicleController>() : nullptr;
}
}  // namespace

DriveControls::DriveControls() { g_all.push_back(this); }
DriveControls::~DriveControls() { std::erase(g_all, this); }
const std::vector<DriveControls*>& DriveControls::all() { return g_all; }

void DriveControls::describe(engine::Describe<DriveControls>& d) {
  d.static_field("control_scheme", &Settings::control_scheme);
}

void DriveControls::start() { update(); }

void DriveControls::update() {
  const std::size_t n = object().child_count();
  if (n == 1) {  // one set of controls serves every scheme
    object().child(0).set_active(true);
    return;
  }
  // Children past the schemes are other things the controls object carries; they are left alone.
  for (std::size_t k = 0; k < n && k < scheme_count; ++k)
    object().child(k).set_active(static_cast<int>(k) == Settings::control_scheme);
}

bool drive_lit(const DriveButton& b) {
  if (b.action == "steer") return false;
  if (b.held) return true;
  const DriveKeys& keys = DriveKeys::held;
  const DriveInput& pad = DriveInput::keyboard;
  if (b.action == "gas") return keys.gas || pad.throttle > 0.0f;
  if (b.action == "brake") return keys.brake || pad.brake > 0.0f;
  if (b.action == "left") return keys.left || pad.steer < 0.0f;
  if (b.action == "right") return keys.right || pad.steer > 0.0f;
  return false;
}

float shown_steer() {
  if (!controls_live()) return 0.0f;
  // A finger, the stick or tilt is shown where it holds, at once; the keys only through the bus.
  const float asked = gather_input().steer;
  const bool keys = DriveKeys::held.left || DriveKeys::held.right;
  if (asked != 0.0f && !keys) return asked;
  const VehicleController* bus = player_bus();
  if (!bus) return asked;
  const float limit = bus->steer_limit(std::fabs(bus->current_speed()) / 3.6f);
  return limit > 0.0f ? std::clamp(bus->steer_angle() / limit, -1.0f, 1.0f) : 0.0f;
}

}  // namespace driving
