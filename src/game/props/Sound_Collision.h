// Sound_Collision: a random crash sound whenever its object starts touching something.
#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

class Sound_Collision : public engine::Component {
 public:
  static void describe(engine::Describe<Sound_Collision>& d);

  engine::Array<engine::CompRef<engine::AudioSource>> Sound;  // entries 0 to 3 are played

  void on_collision_enter(engine::GameObject& other) override;
};
