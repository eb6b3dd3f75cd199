// Components: enabling, sequences and delayed calls hosted by a component.
#include "engine/scene/Component.h"

#include "engine/data/ClassRegistry.h"
#include "engine/scene/Scene.h"

namespace engine {

std::string_view Component::class_name() const { return info_ ? std::string_view(info_->name) : "component"; }

// The flag flips before the callbacks, so is_live() already gives the new answer inside on_enable
// and on_disable. Under an object that is not live only the flag changes, and the callbacks wait
// until the object itself comes on.
void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  const bool live_object = object_->is_live();
  enabled_ = on;
  if (!live_object) return;
  if (on) {
    guarded(*this, [&] { on_enable(); });
    // A component enabled for the first time still owes its start(), and run_pending_starts puts
    // it in the update list afterwards. One that has started goes straight back.
    if (!started_)
      scene().queue_start(*this);
    else
      scene().update_joined(*this);
  } else {
    scene().update_left();
    guarded(*this, [&] { on_disable(); });
  }
}

void Component::start_sequence(Sequence sequence) {
  if (!sequence) return;
  if (!object_->is_live()) return;  // an off object cannot host a sequence
  scene().scheduler().start(*this, std::move(sequence));
}

void Component::invoke(std::string_view method, double seconds) {
  scene().scheduler().invoke(*this, std::string(method), seconds);
}

void Component::cancel_invoke(std::string_view method) {
  scene().scheduler().cancel_invoke(*this, std::string(method));
}

void Component::report(const MissingReference& e) const {
  warn(std::string(class_name()) + " on \"" + object_->path() + "\": " + e.what());
}

}  // namespace engine
