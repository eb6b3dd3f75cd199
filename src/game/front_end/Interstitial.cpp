// Interstitial: sets the time scale to 1 at scene start; its switch-on does nothing.
#include "game/front_end/Interstitial.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"

void Interstitial::describe(engine::Describe<Interstitial>&) {}

void Interstitial::start() { engine::set_time_scale(1); }

void Interstitial::on_enable() {}

BUSLINE_COMPONENT(Interstitial)
