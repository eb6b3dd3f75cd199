// Sound_Collision: plays one of its first four sounds, picked at random, on every collision start.
#include "game/props/Sound_Collision.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"

void Sound_Collision::describe(engine::Describe<Sound_Collision>& d) { d.field("Sound", &Sound_Collision::Sound); }

void Sound_Collision::on_collision_enter(engine::GameObject&) {
  Sound[static_cast<std::size_t>(engine::random_range(0, 4))]->play();
}

BUSLINE_COMPONENT(Sound_Collision)
