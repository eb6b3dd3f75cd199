// Checkpoint: a gate that, when the player's bus passes, shows its message, hides its marker and goes.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

// Sits on the gate's trigger; destroys its own object 2 s after the bus passes.
class Checkpoint : public engine::Component {
 public:
  static void describe(engine::Describe<Checkpoint>& d);

  engine::ObjRef checkpoint;  // the gate's visible marker
  engine::ObjRef str;         // shown when the bus passes

  void on_trigger_enter(engine::GameObject& other) override;

 private:
  engine::Sequence delay_2sec();
};
