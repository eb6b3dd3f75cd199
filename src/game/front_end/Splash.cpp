// Splash: loads the main menu at once and restores the time scale.
#include "game/front_end/Splash.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"

void Splash::describe(engine::Describe<Splash>&) {}

void Splash::start() {
  engine::load_scene("Mainmenu");
  engine::set_time_scale(1);
}

BUSLINE_COMPONENT(Splash)
