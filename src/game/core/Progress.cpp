// The saved progress and the money movements shared by both modes and the garage.
#include "game/core/Progress.h"

#include <limits>

#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"
#include "game/front_end/Mainmenu.h"

namespace game {

namespace {
engine::SavedStore& store() { return engine::eng().store(); }
}  // namespace

std::string track_level_key(int n) { return "Level" + std::to_string(n); }
std::string pick_drop_level_key(int n) { return "Level_2" + std::to_string(n); }
std::string vehicle_key(int i) { return "Vehicle" + std::to_string(i); }

bool is_set(const std::string& key) { return store().get_int(key) == 1; }

int device_tier_for(int mb) {
  // The bands leave 2050 and 5000 MB out; each joins the band below it, so a device is never
  // promoted on a boundary value.
  if (mb > 5000) return 2;
  if (mb > 2050) return 1;
  return 0;
}

void apply_device_tier() {
  auto& platform = engine::eng().platform();
  const int tier = device_tier_for(platform.memory_mb);
  Mainmenu::camfar = tier;
  platform.set_quality_level(tier);
}

void pay_completion(const std::string& level_key, engine::CompRef<engine::Text>& coins) {
  store().set_int(level_key, 1);
  coins->text = std::to_string(store().get_int(kTotalCash));
  // The balance has no cap, but it must never wrap round to a debt: it stops at the largest value.
  const int cash = store().get_int(kTotalCash);
  store().set_int(kTotalCash, cash > std::numeric_limits<int>::max() - kCompletionReward
                                  ? std::numeric_limits<int>::max()
                                  : cash + kCompletionReward);
}

void open_completed_levels(engine::Array<engine::ObjRef>& buttons, std::string (*level_key)(int)) {
  for (int i = 0; i < buttons.length(); ++i) {
    if (!is_set(level_key(i))) continue;
    engine::GameObject& button = *buttons[static_cast<std::size_t>(i)];
    auto* b = button.get<engine::Button>();
    if (!b) engine::missing(buttons.label + "[" + std::to_string(i) + "]", "the entry has no button");
    b->interactable = true;
    button.child(0).set_active(false);
  }
}

Purchase buy_vehicle(int index, int price) {
  if (is_set(vehicle_key(index))) return Purchase::already_owned;
  if (store().get_int(kTotalCash) < price) return Purchase::cash_short;
  store().set_int(kTotalCash, store().get_int(kTotalCash) - price);
  store().set_int(vehicle_key(index), 1);
  return Purchase::bought;
}

}  // namespace game
