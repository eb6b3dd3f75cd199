// Music: the screen component that owns the static `_index` of the game state.
#include "game/front_end/Music.h"

#include "engine/data/Describe.h"

int Music::_index;

void Music::describe(engine::Describe<Music>& d) { d.static_field("_index", &Music::_index); }

BUSLINE_COMPONENT(Music)
