// The window front end's sound: our mixer's output streamed to the SDL_mixer device.
#pragma once
#include <memory>

#include "engine/audio/MixerBackend.h"

namespace window {

class SdlAudio : public engine::MixerBackend {
 public:
  // Opens the audio device; when there is none (Xvfb, CI) the game runs silent.
  static std::unique_ptr<engine::AudioBackend> open();
  ~SdlAudio() override;

 private:
  SdlAudio(int rate, int channels);
  static void feed(void* self, unsigned char* stream, int bytes);

  int channels_;
};

}  // namespace window
