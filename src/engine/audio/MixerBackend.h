// The audio back end on our own mixer: the window front end feeds its output to the device, and
// offline rendering (tests, captures) reads it directly.
#pragma once
#include <unordered_map>

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipBank.h"
#include "engine/audio/Mixer.h"

namespace engine {

class MixerBackend : public AudioBackend {
 public:
  // `background`: make the clips in the background (the window) or when first played (offline).
  MixerBackend(int rate, bool background);

  void play(AudioSource& source) override;
  void stop(AudioSource& source) override;
  void pause(AudioSource& source) override;
  void forget(AudioSource& source) override;
  bool is_playing(const AudioSource& source) const override;
  // Once a frame: each source's volume and pitch, the listener's volume and pause, clips that
  // have become ready, and one-shot sounds that have ended.
  void update() override;

  // The app in the background: everything holds where it is.
  void set_suspended(bool suspended);
  Mixer& mixer() { return mixer_; }
  ClipBank& clips() { return clips_; }

 private:
  struct Playing {
    Mixer::VoiceId voice = 0;
    bool waiting = false;  // its clip is still being made
    bool paused = false;
  };
  void release(const AudioSource& source);

  ClipBank clips_;
  Mixer mixer_;
  std::unordered_map<const AudioSource*, Playing> playing_;
  bool suspended_ = false;
};

}  // namespace engine
