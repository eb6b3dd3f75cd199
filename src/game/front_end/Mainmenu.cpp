// Mainmenu: the screen component that owns the static `camfar` of the game state.
#include "game/front_end/Mainmenu.h"

#include "engine/data/Describe.h"

int Mainmenu::camfar;

void Mainmenu::describe(engine::Describe<Mainmenu>& d) { d.static_field("camfar", &Mainmenu::camfar); }

BUSLINE_COMPONENT(Mainmenu)
