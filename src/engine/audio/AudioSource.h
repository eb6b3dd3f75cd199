// Audio sources and the back end that makes them heard (none when headless, unless a run mixes offline).
#pragma once
#include <string>

#include "engine/scene/Component.h"

namespace engine {

template <class C>
class Describe;
class AudioSource;

// Turns audio sources into sound: the window front end plays them through our mixer (MixerBackend);
// the headless one stays silent unless a scenario asks for `audio on`.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void play(AudioSource&) {}
  virtual void stop(AudioSource&) {}
  virtual void pause(AudioSource&) {}
  virtual void forget(AudioSource&) {}
  virtual bool is_playing(const AudioSource&) const { return false; }
  virtual void update() {}
};

class AudioSource : public Component {
 public:
  static void describe(Describe<AudioSource>& d);
  ~AudioSource() override;

  std::string clip;  // a generated sound's name ("crash1", "door", "horn", "music0", ...)
  bool loop = false;
  bool play_on_awake = false;
  float volume = 1.0f;
  float pitch = 1.0f;  // playback speed; volume and pitch may change while it plays

  void play();  // from the beginning
  void stop();
  void pause();
  bool is_playing() const;

  int played = 0, stopped = 0, paused = 0;

  void on_enable() override;
  void on_disable() override;
};

}  // namespace engine
