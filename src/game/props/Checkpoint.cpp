// Checkpoint: shows its message and hides its marker when the bus passes, then removes the gate.
#include "game/props/Checkpoint.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"

void Checkpoint::describe(engine::Describe<Checkpoint>& d) {
  d.field("checkpoint", &Checkpoint::checkpoint).field("str", &Checkpoint::str);
}

void Checkpoint::on_trigger_enter(engine::GameObject& other) {
  if (other.tag != "Player") return;
  str->set_active(true);
  checkpoint->set_active(false);
  start_sequence(delay_2sec());
}

engine::Sequence Checkpoint::delay_2sec() {
  co_await engine::wait(2);
  step([this] { engine::destroy(object()); });
}

BUSLINE_COMPONENT(Checkpoint)
