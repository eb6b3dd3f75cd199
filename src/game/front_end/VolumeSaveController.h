// VolumeSaveController: ties a volume slider to the listener volume and keeps it as "VolumeValue".
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class Slider;
}  // namespace engine

// A fresh install plays at full volume, and only the player's own slider moves are saved, so the
// saved volume survives every scene start.
class VolumeSaveController : public engine::Component {
 public:
  static void describe(engine::Describe<VolumeSaveController>& d);

  engine::CompRef<engine::Slider> Volumeslider;

  void start() override;

  // The slider's value-changed notification; saves the slider's current value (not `volume`).
  void VolumeSlider(float volume);
  // Applies the saved volume to the slider and the listener; full volume until one is saved.
  void LoadValues();

 private:
  bool loading_ = false;  // the slider changes we make ourselves are not the player's
};
