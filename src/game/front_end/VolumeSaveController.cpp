// VolumeSaveController: loads the saved volume at scene start and saves the player's slider moves.
#include "game/front_end/VolumeSaveController.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"
#include "game/core/Progress.h"

namespace {
// A fresh install has never saved a volume and plays at full volume; a saved mute stays a mute.
float saved_volume() {
  auto& store = engine::eng().store();
  return store.has_float(game::kVolumeValue) ? store.get_float(game::kVolumeValue) : 1.0f;
}
}  // namespace

void VolumeSaveController::describe(engine::Describe<VolumeSaveController>& d) {
  d.field("Volumeslider", &VolumeSaveController::Volumeslider);
  d.method("VolumeSlider", &VolumeSaveController::VolumeSlider).method("LoadValues", &VolumeSaveController::LoadValues);
}

void VolumeSaveController::start() {
  engine::Slider& slider = *Volumeslider;
  // Our own move: were it saved, it would overwrite the player's volume at every scene start.
  loading_ = true;
  slider.set_value(1.0f);
  loading_ = false;
  LoadValues();
}

void VolumeSaveController::LoadValues() {
  const float volume = saved_volume();
  engine::Slider& slider = *Volumeslider;
  // The slider's listeners run guarded inside set_value, so nothing skips the reset.
  loading_ = true;
  slider.set_value(volume);
  loading_ = false;
  engine::eng().listener.volume = volume;
}

void VolumeSaveController::VolumeSlider(float) {
  if (loading_) return;
  engine::eng().store().set_float(game::kVolumeValue, Volumeslider->value());
  LoadValues();
}

BUSLINE_COMPONENT(VolumeSaveController)
