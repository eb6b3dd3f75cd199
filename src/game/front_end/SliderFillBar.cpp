// SliderFillBar: 0.01 per frame into a filled image, with its percentage and "Done!" at full.
#include "game/front_end/SliderFillBar.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/ui/Widgets.h"

void SliderFillBar::describe(engine::Describe<SliderFillBar>& d) {
  d.field("slider", &SliderFillBar::slider).field("displayText", &SliderFillBar::displayText);
}

void SliderFillBar::CurrentValue(float x) {
  currentValue = x;
  slider->set_fill(x);
  // Whole percent, the sign after the number.
  displayText->text = std::to_string(std::lround(static_cast<double>(slider->fill()) * 100.0)) + "%";
  if (slider->fill() >= 1.0f) {
    slider->set_fill(1.0f);
    displayText->text = "Done!";
    engine::eng().listener.paused = false;
  }
}

void SliderFillBar::on_enable() { CurrentValue(0.0f); }

// Per frame, not per second: the bar fills in 101 frames whatever the frame rate.
void SliderFillBar::update() { CurrentValue(currentValue + 0.01f); }

BUSLINE_COMPONENT(SliderFillBar)
