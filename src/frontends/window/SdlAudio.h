// The window front end's sound: audio sources played on SDL_mixer channels, with clips synthesised by name.
#pragma once
#include <SDL_mixer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioSource.h"

namespace window {

class SdlAudio : public engine::AudioBackend {
 public:
  // Opens the audio device; when there is none (Xvfb, CI) the game runs silent.
  static std::unique_ptr<engine::AudioBackend> open();
  ~SdlAudio() override;

  void play(engine::AudioSource& source) override;
  void stop(engine::AudioSource& source) override;
  void pause(engine::AudioSource& source) override;
  void forget(engine::AudioSource& source) override;
  bool is_playing(const engine::AudioSource& source) const override;
  // Follows each source's volume, the listener's volume and pause.
  void update() override;

  // The app going to the background silences everything; coming back restores what played.
  void set_suspended(bool suspended);

 private:
  SdlAudio(int rate, int channels);
  struct Clip {
    std::vector<std::int16_t> samples;  // interleaved in the device's channel count
    Mix_Chunk* chunk = nullptr;
  };
  Mix_Chunk* clip(const std::string& name);
  int channel_of(const engine::AudioSource& source) const;
  void apply_volume(int channel, const engine::AudioSource& source) const;
  void apply_pause();

  int rate_;
  int device_channels_;
  std::map<std::string, Clip> clips_;
  // Which source owns each mixer channel; a finished channel stays owned until reused.
  std::vector<const engine::AudioSource*> owner_;
  std::vector<bool> source_paused_;  // paused by its source's pause(), per channel
  bool listener_paused_ = false;
  bool suspended_ = false;
  bool warned_full_ = false;
};

}  // namespace window
