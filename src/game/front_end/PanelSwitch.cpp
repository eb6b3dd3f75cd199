// PanelSwitch: switches its own object on and off for the buttons bound to it.
#include "game/front_end/PanelSwitch.h"

#include "engine/data/Describe.h"

void PanelSwitch::describe(engine::Describe<PanelSwitch>& d) {
  d.method("Show", &PanelSwitch::Show).method("Hide", &PanelSwitch::Hide);
}

void PanelSwitch::Show() { object().set_active(true); }

void PanelSwitch::Hide() { object().set_active(false); }

BUSLINE_COMPONENT(PanelSwitch)
