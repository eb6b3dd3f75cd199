// ControlScheme: the saved scheme in, every change out, the chosen button lit.
#include "game/core/ControlScheme.h"

#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"
#include "game/core/Progress.h"

namespace {
constexpr int kSchemes = 4;
}

void ControlScheme::describe(engine::Describe<ControlScheme>& d) {
  d.field("buttons", &ControlScheme::buttons).field("selected", &ControlScheme::selected).field("scheme", &ControlScheme::scheme);
}

void ControlScheme::start() {
  auto& store = engine::eng().store();
  if (store.has_int(game::kControlScheme)) {
    const int saved = store.get_int(game::kControlScheme);
    // A stored number outside 0 to 3 is passed over, so the driving package keeps the scheme it
    // already has.
    if (saved >= 0 && saved < kSchemes) driving::Settings::control_scheme = saved;
  }
  scheme = driving::Settings::control_scheme;
  mark();
}

void ControlScheme::update() {
  // The setting is polled: whatever changed it, the difference from `scheme` is noticed here,
  // saved and shown on the buttons.
  if (driving::Settings::control_scheme == scheme && marked_) return;
  scheme = driving::Settings::control_scheme;
  engine::eng().store().set_int(game::kControlScheme, scheme);
  mark();
}

void ControlScheme::mark() {
  marked_ = true;
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    auto* im = buttons[k]->get<engine::Image>();
    if (!im) continue;
    // A button's own colour is taken the first time it is seen, before the next line can paint
    // over it; later marks restore the unchosen buttons from it.
    if (own_.size() <= k) own_.resize(k + 1, im->color);
    im->color = static_cast<int>(k) == scheme ? selected : own_[k];
  }
}

BUSLINE_COMPONENT(ControlScheme)
