// CashShortfall: says on the garage's "NOT ENOUGH CASH" panel how much cash is missing.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"
#include "engine/ui/Widgets.h"

namespace engine {
template <class C>
class Describe;
}

class VehicleSelection;

// Sits on a text of the panel; each time the panel comes on it reads the shown bus's price and the
// saved cash and writes the difference. The panel's own message stays as it is.
class CashShortfall : public engine::Component {
 public:
  static void describe(engine::Describe<CashShortfall>& d);
  engine::CompRef<VehicleSelection> garage;
  int missing = 0;  // as last shown
  void on_enable() override;

  static std::string line(int missing);
};
