// VehicleSelection: the garage's start, browsing with wrap-around, the purchase and the display.
#include "game/front_end/VehicleSelection.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/render/Render.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"
#include "game/core/Progress.h"
#include "game/core/Screens.h"

// Runs the garage around the static _index, the vehicle on show. start() resets it, Left and Right
// step it, and each of these, like Buy, ends in SetVehicle, which redraws the screen from the
// index and the saved store. Nothing about ownership or cash is cached here, so a purchase shows
// as soon as SetVehicle runs. The index is also what CashShortfall reads for the price.
int VehicleSelection::_index;

void VehicleSelection::describe(engine::Describe<VehicleSelection>& d) {
  d.static_field("_index", &VehicleSelection::_index);
  d.field("Vehicle", &VehicleSelection::Vehicle)
      .field("spec", &VehicleSelection::spec)
      .field("Anim_Bus", &VehicleSelection::Anim_Bus)
      .field("VehiclePrice", &VehicleSelection::VehiclePrice)
      .field("Panel", &VehicleSelection::Panel)
      .field("buyButton", &VehicleSelection::buyButton)
      .field("selectButton", &VehicleSelection::selectButton)
      .field("Vehical_Panel", &VehicleSelection::Vehical_Panel)
      .field("totalCoins", &VehicleSelection::totalCoins)
      .field("price", &VehicleSelection::price);
  d.method("Left", &VehicleSelection::Left)
      .method("Right", &VehicleSelection::Right)
      .method("Buy", &VehicleSelection::Buy)
      .method("SelectVehicle", &VehicleSelection::SelectVehicle)
      .method("Back", &VehicleSelection::Back)
      .method("SetVehicle", &VehicleSelection::SetVehicle);
}

void VehicleSelection::start() {
  auto& e = engine::eng();
  engine::set_time_scale(1);
  Vehical_Panel->set_active(true);
  // Each visit begins at the first vehicle, whatever was chosen before.
  _index = 0;
  e.platform().sleep_timeout = game::kNeverSleep;
  // Marks vehicle 0 as owned, so there is always one to select. It must come before SetVehicle,
  // which would otherwise show a price and the buy button on a fresh store.
  e.store().set_int(game::vehicle_key(0), 1);
  SetVehicle();
  totalCoins->text = std::to_string(e.store().get_int(game::kTotalCash));
  game::show_standard_banners();
  e.analytics().log_event("USER ENTERED VEHICLE SELECTION");
}

void VehicleSelection::SetVehicle() {
  const auto at = static_cast<std::size_t>(_index);
  // Exactly one of the buy and select buttons is on, so a vehicle that isn't owned offers no
  // select button.
  if (game::is_set(game::vehicle_key(_index))) {
    price->text = "Owned";
    buyButton->set_active(false);
    selectButton->set_active(true);
  } else {
    price->text = std::to_string(VehiclePrice[at]);
    buyButton->set_active(true);
    selectButton->set_active(false);
  }
  totalCoins->text = std::to_string(engine::eng().store().get_int(game::kTotalCash));
  // Everything goes off first, then the shown entry on, so the previous index needn't be known.
  // The loops run to Vehicle's length: spec and Anim_Bus need at least as many entries.
  for (std::size_t i = 0; i < Vehicle.size(); ++i) {
    Vehicle[i]->set_active(false);
    spec[i]->set_active(false);
  }
  Vehicle[at]->set_active(true);
  spec[at]->set_active(true);
  for (std::size_t i = 0; i < Vehicle.size(); ++i) Anim_Bus[i]->set_enabled(false);
  Anim_Bus[at]->set_enabled(true);
}

void VehicleSelection::Left() {
  // Wraps at the start: with five vehicles, 0 goes to 4.
  _index = _index > 0 ? _index - 1 : Vehicle.length() - 1;
  SetVehicle();
  engine::eng().analytics().log_event("USER CLICKED VEHICLE CHNGE LEFT BUTTON");
}

void VehicleSelection::Right() {
  // Wraps at the end: with five vehicles, 4 goes to 0.
  _index = _index < Vehicle.length() - 1 ? _index + 1 : 0;
  SetVehicle();
  engine::eng().analytics().log_event("USER CLICKED VEHICLE CHANGE RIGHT BUTTON");
}

void VehicleSelection::Buy() {
  // An owned vehicle goes straight to the refresh: its price is not even looked at.
  if (!game::is_set(game::vehicle_key(_index))) {
    // The result only picks the message panel; the price is the one listed for the shown vehicle.
    switch (game::buy_vehicle(_index, VehiclePrice[static_cast<std::size_t>(_index)])) {
      case game::Purchase::cash_short:
        Panel[0]->set_active(true);
        break;
      case game::Purchase::bought:
        Panel[1]->set_active(true);
        break;
      case game::Purchase::already_owned:
        break;
    }
  }
  // Runs after every outcome: it reads ownership and cash again, so a bought vehicle turns to
  // "Owned" with the select button.
  SetVehicle();
  engine::eng().analytics().log_event("USER CLICKED BUY BUTTON");
}

void VehicleSelection::SelectVehicle() {
  // The choice needs no saving here: _index is static and keeps its value across the scene load.
  engine::load_scene("Mode Selection");
  engine::eng().analytics().log_event("USER CLICKED VEHICLE SELECT BUTTON");
}

void VehicleSelection::Back() {
  engine::load_scene("Mainmenu");
  engine::eng().analytics().log_event("USER CLICKED VEHICLE SELECTION BACK BUTTON");
}

BUSLINE_COMPONENT(VehicleSelection)
