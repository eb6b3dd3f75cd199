// OwnedBadge: shows the garage's price line as a badge while it reads "Owned".
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"
#include "engine/ui/Widgets.h"

namespace engine {
template <class C>
class Describe;
}

// Sits on the price line. The garage writes the price or "Owned" into `price`; while it reads
// "Owned", `badge` (drawn behind the text) is on and `caption` (the "PRICE" label) is off, so an
// owned bus reads as owned rather than as costing "Owned". The text itself is left as written.
class OwnedBadge : public engine::Component {
 public:
  static void describe(engine::Describe<OwnedBadge>& d);
  engine::CompRef<engine::Text> price;
  engine::ObjRef caption;
  engine::ObjRef badge;
  void start() override;
  void update() override;

 private:
  void show(bool owned);
  int shown_ = -1;  // as last shown: 1 owned, 0 for sale, -1 not yet
};
