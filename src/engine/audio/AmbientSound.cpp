// The ambient bed: follows the scene's sky, so a desert level has wind and a night level crickets.
#include "engine/audio/AmbientSound.h"

#include "engine/audio/AudioSource.h"
#include "engine/data/Describe.h"
#include "engine/scene/Scene.h"

namespace engine {

void AmbientSound::describe(Describe<AmbientSound>& d) {
  d.field("skies", &AmbientSound::skies).field("beds", &AmbientSound::beds).field("bed", &AmbientSound::bed);
}

std::string AmbientSound::bed_for(const std::string& sky) const {
  for (std::size_t i = 0; i < skies.size() && i < beds.size(); ++i)
    if (skies[i] == sky) return beds[i];
  return bed;
}

void AmbientSound::start() { source_ = object().get<AudioSource>(); }

void AmbientSound::update() {
  if (!source_ || scene().sky == sky_) return;
  sky_ = scene().sky;
  const std::string want = bed_for(sky_);
  if (want.empty() || want == source_->clip) return;
  // Only a change restarts it: the source's own play-on-awake starts the bed.
  const bool was_heard = source_->is_playing() || source_->play_on_awake;
  source_->clip = want;
  source_->loop = true;
  if (was_heard) source_->play();
}

}  // namespace engine
