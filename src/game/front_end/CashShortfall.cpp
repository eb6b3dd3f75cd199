// CashShortfall: the price of the shown bus less the cash, when the panel opens.
#include "game/front_end/CashShortfall.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/store/SavedStore.h"
#include "game/core/Progress.h"
#include "game/front_end/VehicleSelection.h"

// Works out the missing cash whenever its object is switched on. The shown bus comes from the
// static VehicleSelection::_index and its price from the garage, so both must be set before the
// panel opens.
void CashShortfall::describe(engine::Describe<CashShortfall>& d) {
  d.field("garage", &CashShortfall::garage).field("missing", &CashShortfall::missing);
}

std::string CashShortfall::line(int missing) { return "You need " + std::to_string(missing) + " more."; }

void CashShortfall::on_enable() {
  auto* t = object().get<engine::Text>();
  VehicleSelection& g = *garage;
  const auto at = static_cast<std::size_t>(VehicleSelection::_index);
  // Widened to long long so that the subtraction can't overflow an int. Price 5000 with cash 3200
  // gives 1800; cash 6000 gives -1000, which the clamp turns into 0.
  const long long need = static_cast<long long>(g.VehiclePrice[at]) - engine::eng().store().get_int(game::kTotalCash);
  missing = static_cast<int>(std::clamp<long long>(need, 0, 2147483647LL));
  if (t) t->text = line(missing);
}

BUSLINE_COMPONENT(CashShortfall)
