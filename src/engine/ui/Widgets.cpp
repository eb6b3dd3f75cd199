// User-interface widgets: fills, bound button calls and slider changes.
#include "engine/ui/Widgets.h"

#include <algorithm>

#include "engine/data/ClassRegistry.h"
#include "engine/scene/Scene.h"

namespace engine {

// Turns a press or a changed slider value into calls. Each binding looks its method up by name
// when it runs and calls only the first component on the target that has it. The calls go through
// `guarded` one by one, in list order, with code listeners last.
void Image::set_fill(float f) { fill_ = std::clamp(f, 0.0f, 1.0f); }

void Binding::invoke(const Arg& override_arg) const {
  GameObject& o = *target;
  for (auto& c : o.components()) {
    const MethodInfo* m = c->info() ? c->info()->method(method) : nullptr;
    if (!m) continue;
    const Arg& a = std::holds_alternative<std::monostate>(override_arg) ? arg : override_arg;
    guarded(*c, [&] { m->call(*c, a); });
    return;
  }
  missing(target.label, "no component on \"" + o.path() + "\" has a method \"" + method + "\"");
}

void Button::press() {
  if (!interactable || !is_live()) return;
  for (std::size_t i = 0; i < on_click.size(); ++i) guarded(*this, [&] { on_click[i].invoke(); });
  if (on_click_code) guarded(*this, [&] { on_click_code(); });
}

void Slider::set_value(float v) {
  v = std::clamp(v, min_value, max_value);
  if (v == value_) return;
  // Stored before the calls, so a listener that sets the same value again returns above instead of
  // looping.
  value_ = v;
  for (std::size_t i = 0; i < on_value_changed.size(); ++i)
    guarded(*this, [&] { on_value_changed[i].invoke(Arg{static_cast<double>(v)}); });
  for (auto& l : std::vector<std::function<void(float)>>(listeners)) guarded(*this, [&] { l(v); });
}


}  // namespace engine
