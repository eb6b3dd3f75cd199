// SteerLook: one steering value, two looks.
#include "game/core/SteerLook.h"

#include "driving/Driving.h"
#include "engine/data/Describe.h"
#include "engine/ui/Widgets.h"

// Reads one steering value each frame and sets the wheel shapes' angle and the knob's offset from
// it outright, so nothing builds up between frames.
void SteerLook::describe(engine::Describe<SteerLook>& d) {
  d.field("wheel", &SteerLook::wheel)
      .field("knob", &SteerLook::knob)
      .field("turn", &SteerLook::turn)
      .field("travel", &SteerLook::travel)
      .field("steer", &SteerLook::steer);
}

void SteerLook::update() {
  steer = driving::shown_steer();
  if (engine::GameObject* w = wheel.get()) {
    if (auto* s = w->get<engine::UiShape>()) s->angle = steer * turn;
    for (engine::GameObject* c : w->children())
      if (auto* s = c->get<engine::UiShape>()) s->angle = steer * turn;
  }
  if (engine::GameObject* k = knob.get()) {
    if (auto* r = k->get<engine::UiRect>()) {
      // The home is taken once, before the first slide; taken again later, it would include the
      // slide and the knob would drift.
      if (!placed_) {
        knob_home_ = r->offset;
        placed_ = true;
      }
      r->offset = knob_home_ + glm::vec2(steer * travel, 0.0f);
    }
  }
}

BUSLINE_COMPONENT(SteerLook)
