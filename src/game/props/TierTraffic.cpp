// TierTraffic: switches its car off at the start on the low tier.
#include "game/props/TierTraffic.h"

#include "engine/data/Describe.h"
#include "game/front_end/Mainmenu.h"

void TierTraffic::describe(engine::Describe<TierTraffic>&) {}

void TierTraffic::start() {
  if (Mainmenu::camfar != 1 && Mainmenu::camfar != 2) object().set_active(false);
}

BUSLINE_COMPONENT(TierTraffic)
