// SliderFillBar: a loading bar that fills from empty to "Done!" in about 100 frames after switch-on.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class Image;
class Text;
}  // namespace engine

class SliderFillBar : public engine::Component {
 public:
  static void describe(engine::Describe<SliderFillBar>& d);

  engine::CompRef<engine::Image> slider;  // a filled image; it clamps its fill into 0..1
  engine::CompRef<engine::Text> displayText;

  float CurrentValue() const { return currentValue; }
  // Sets the bar's counter and its fill; at full it shows "Done!" and un-pauses the listener.
  void CurrentValue(float x);

  void on_enable() override;
  void update() override;

 private:
  float currentValue = 0.0f;  // may grow past 1; the percentage is read back from the clamped image
};
