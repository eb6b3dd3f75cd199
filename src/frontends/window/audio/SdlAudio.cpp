// Our mixer on SDL_mixer's device: its music hook streams the mix, so SDL_mixer's channels stay unused.
#include "frontends/window/audio/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace window {

// Brings up the audio subsystem, then the device, and undoes them in reverse on failure; each
// failure yields a plain AudioBackend, not null. On success SDL_mixer's audio thread pulls sound
// through feed until the destructor unhooks it.
std::unique_ptr<engine::AudioBackend> SdlAudio::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "busline: no audio (%s); running silent\n", SDL_GetError());
    return std::make_unique<engine::AudioBackend>();
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    std::fprintf(stderr, "busline: no audio device (%s); running silent\n", Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::make_unique<engine::AudioBackend>();
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  // The device may differ from the request, so its actual rate and channel count shape the mix.
  Mix_QuerySpec(&rate, &format, &channels);
  if (format != AUDIO_S16SYS) {
    std::fprintf(stderr, "busline: the audio device took another sample format; running silent\n");
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::make_unique<engine::AudioBackend>();
  }
  auto audio = std::unique_ptr<SdlAudio>(new SdlAudio(rate, std::max(channels, 1)));
  // The hook keeps a raw pointer; moving the unique_ptr leaves the object's address unchanged.
  Mix_HookMusic(&SdlAudio::feed, audio.get());
  return audio;
}

// The clips are made on the bank's worker thread, so opening the device does not hold the first frame.
SdlAudio::SdlAudio(int rate, int channels) : engine::MixerBackend(rate, true), channels_(channels) {}

SdlAudio::~SdlAudio() {
  // Unhooked first, so no callback reaches a mixer being destroyed.
  Mix_HookMusic(nullptr, nullptr);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::feed(void* self, unsigned char* stream, int bytes) {
  auto& me = *static_cast<SdlAudio*>(self);
  // For stereo, 4096 bytes / 2 / 2 gives 1024 frames.
  const int frames = bytes / static_cast<int>(sizeof(std::int16_t)) / me.channels_;
  // Keeps its capacity between callbacks, sparing the audio thread repeated allocations.
  thread_local std::vector<float> mix;
  mix.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(me.channels_));
  me.mixer().render(mix.data(), frames, me.channels_);
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  // Clamping stops loud sums wrapping: 1.5 becomes 32767.
  for (std::size_t i = 0; i < mix.size(); ++i)
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
}

}  // namespace window
