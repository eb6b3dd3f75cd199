// Audio sources: play counts for the runner, sound through the front end's back end.
#include "engine/audio/AudioSource.h"

#include "engine/Engine.h"

namespace engine {

AudioSource::~AudioSource() {
  if (Engine::running()) eng().audio().forget(*this);
}

void AudioSource::play() {
  ++played;
  // A source on a switched-off object stays silent, as engines refuse to play disabled sources.
  if (is_live()) eng().audio().play(*this);
}

void AudioSource::stop() {
  ++stopped;
  eng().audio().stop(*this);
}

void AudioSource::pause() {
  ++paused;
  eng().audio().pause(*this);
}

bool AudioSource::is_playing() const { return eng().audio().is_playing(*this); }

void AudioSource::on_enable() {
  if (play_on_awake) play();
}

void AudioSource::on_disable() { eng().audio().stop(*this); }

}  // namespace engine
