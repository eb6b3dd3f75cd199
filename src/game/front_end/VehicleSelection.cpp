// VehicleSelection: the screen component that owns the static `_index` of the game state.
#include "game/front_end/VehicleSelection.h"

#include "engine/data/Describe.h"

int VehicleSelection::_index;

void VehicleSelection::describe(engine::Describe<VehicleSelection>& d) { d.static_field("_index", &VehicleSelection::_index); }

BUSLINE_COMPONENT(VehicleSelection)
