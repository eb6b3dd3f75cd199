// The tilt scheme's steer buttons for a device that gives no tilt.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

namespace driving {

// On the tilt scheme's controls: while the tilt sensor is not live (none, refused, silent, as on
// the desktop) `buttons`, steer buttons of their own, show beside the scheme's controls so the
// level can still be driven; once readings come they go again. `hint` (telling the player to tilt)
// shows only while the buttons do not: beside them it would tell of a tilt the device does not
// give. The scheme's own controls are left as they are.
class TiltFallback : public engine::Component {
 public:
  static void describe(engine::Describe<TiltFallback>& d);
  engine::ObjRef buttons;
  engine::ObjRef hint;

  void start() override;
  void update() override;
};

}  // namespace driving
