// LevelSelection: the screen component that owns the static `LevelNo` of the game state.
#include "game/front_end/LevelSelection.h"

#include "engine/data/Describe.h"

int LevelSelection::LevelNo;

void LevelSelection::describe(engine::Describe<LevelSelection>& d) { d.static_field("LevelNo", &LevelSelection::LevelNo); }

BUSLINE_COMPONENT(LevelSelection)
