// VolumeSaveController: loads the saved volume at scene start and saves the player's slider moves.
#include "game/front_end/VolumeSaveController.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"
#include "game/core/Progress.h"

namespace {
// 1 once the player has set a volume. An absent "VolumeValue" reads as 0, like a saved mute, and a
// fresh install must not start muted; this tells the two apart.
constexpr const char* kVolumeSet = "VolumeSet";

float saved_volume() {
  const float v = engine::eng().store().get_float(game::kVolumeValue);
  return v != 0.0f || game::is_set(kVolumeSet) ? v : 1.0f;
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
  auto& store = engine::eng().store();
  // The volume first: cut off between the two writes, a saved mute comes back at full volume,
  // never a fresh install muted.
  store.set_float(game::kVolumeValue, Volumeslider->value());
  // A drag writes every frame; the mark needs writing once.
  if (!game::is_set(kVolumeSet)) store.set_int(kVolumeSet, 1);
  LoadValues();
}

BUSLINE_COMPONENT(VolumeSaveController)
