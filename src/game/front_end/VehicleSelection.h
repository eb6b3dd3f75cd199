// VehicleSelection: the garage; browse the buses, buy them with cash and pick the one to drive.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class Text;
class Animator;
}  // namespace engine

class VehicleSelection : public engine::Component {
 public:
  static void describe(engine::Describe<VehicleSelection>& d);

  // Game state carried across scenes for one run of the program; starts at 0, never saved.
  static int _index;  // the shown, and so the chosen, vehicle

  // Per vehicle, in the order of the gameplay scenes' Players arrays.
  engine::Array<engine::ObjRef> Vehicle;  // display models; the length is the number of vehicles
  engine::Array<engine::ObjRef> spec;     // detail displays
  engine::Array<engine::CompRef<engine::Animator>> Anim_Bus;
  engine::Array<int> VehiclePrice;
  engine::Array<engine::ObjRef> Panel;  // 0: cash short, 1: bought
  engine::ObjRef buyButton;
  engine::ObjRef selectButton;
  engine::ObjRef Vehical_Panel;
  engine::CompRef<engine::Text> totalCoins;
  engine::CompRef<engine::Text> price;  // the price, or "Owned"

  void start() override;

  // Called by the garage's buttons.
  void Left();
  void Right();
  void Buy();
  void SelectVehicle();
  void Back();
  // Shows vehicle _index: its model, detail and animator, its price or "Owned", and the cash.
  void SetVehicle();
};
