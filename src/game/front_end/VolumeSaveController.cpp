// VolumeSaveController: loads the saved volume at scene start and saves the player's slider moves.
#include "game/front_end/VolumeSaveController.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"
#include "game/core/Progress.h"

namespace {
// 1 once the player has set a volume. The store cannot tell an absent "VolumeValue" from a saved 0,
// and a fresh install must not start muted.
constexpr const char* kVolumeSet = "VolumeSet";
}  // namespace

void VolumeSaveController::describe(engine::Describe<VolumeSaveController>& d) {
  d.field("Volumeslider", &VolumeSaveController::Volumeslider);
  d.method("VolumeSlider", &VolumeSaveController::VolumeSlider).method("LoadValues", &VolumeSaveController::LoadValues);
}

void VolumeSaveController::start() { LoadValues(); }

void VolumeSaveController::LoadValues() {
  auto& store = engine::eng().store();
  const float volume = game::is_set(kVolumeSet) ? store.get_float(game::kVolumeValue) : 1.0f;
  loading_ = true;
  try {
    Volumeslider->set_value(volume);
  } catch (...) {
    loading_ = false;
    throw;
  }
  loading_ = false;
  engine::eng().listener.volume = volume;
}

void VolumeSaveController::VolumeSlider(float) {
  if (loading_) return;
  auto& store = engine::eng().store();
  store.set_float(game::kVolumeValue, Volumeslider->value());
  store.set_int(kVolumeSet, 1);
  LoadValues();
}

BUSLINE_COMPONENT(VolumeSaveController)
