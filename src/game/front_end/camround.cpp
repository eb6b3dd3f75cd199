// camround: one of press, hold or release acts each frame on the "Mouse X" axis.
#include "game/front_end/camround.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/data/Describe.h"

void camround::describe(engine::Describe<camround>& d) { d.field("dialogs", &camround::dialogs); }

void camround::start() { f_difX = 0.0f; }

void camround::update() {
  for (const engine::ObjRef& d : dialogs)
    if (d.get() && d->is_live()) {
      f_difX = 0.0f;
      return;
    }
  const engine::Input& in = engine::eng().input;
  if (in.pressed) {
    f_difX = 0.0f;
  } else if (in.held) {
    const float a = in.axis("Mouse X");
    f_difX = std::fabs(f_lastX - a);
    if (f_lastX < a) {
      i_direction = 1;
      turn(f_difX);
    } else if (f_lastX > a) {
      i_direction = -1;
      turn(-f_difX);
    }
    f_lastX = -a;
  } else if (f_difX != 0.0f) {
    // Coasting: the rate is per frame, not per second.
    f_difX = 0.1f;
    turn(0.1f * static_cast<float>(i_direction));
  }
}

// About the object's own up axis; a positive angle turns its forward (+z) towards its right (+x).
void camround::turn(float degrees) {
  auto& o = object();
  o.set_local_rotation(o.local_rotation() * glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)));
}

BUSLINE_COMPONENT(camround)
