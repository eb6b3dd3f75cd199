// LevelSelection1: the screen component that owns the static `LevelNo` of the game state.
#include "game/front_end/LevelSelection1.h"

#include "engine/data/Describe.h"

int LevelSelection1::LevelNo;

void LevelSelection1::describe(engine::Describe<LevelSelection1>& d) { d.static_field("LevelNo", &LevelSelection1::LevelNo); }

BUSLINE_COMPONENT(LevelSelection1)
