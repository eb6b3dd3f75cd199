// The on-screen controls: shows the child that holds the chosen control scheme's controls.
#include "driving/Driving.h"
#include "engine/data/Describe.h"

namespace driving {

namespace {
constexpr std::size_t scheme_count = 4;
std::vector<DriveControls*> g_all;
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

}  // namespace driving
