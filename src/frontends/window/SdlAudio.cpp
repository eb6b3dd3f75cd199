// Audio sources on SDL_mixer channels.
#include "frontends/window/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "frontends/window/SoundSynth.h"

namespace window {

namespace {
constexpr int kChannels = 32;
}

// Never returns null: without audio the caller gets a plain engine::AudioBackend in place of this
// class.
std::unique_ptr<engine::AudioBackend> SdlAudio::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "busline: no audio (%s); running silent\n", SDL_GetError());
    return std::make_unique<engine::AudioBackend>();
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    std::fprintf(stderr, "busline: no audio device (%s); running silent\n", Mix_GetError());
    // No SdlAudio exists yet whose destructor would do this.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::make_unique<engine::AudioBackend>();
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  // The device may differ from what was asked, so clips are made for the rate and channel count it
  // reports.
  Mix_QuerySpec(&rate, &format, &channels);
  Mix_AllocateChannels(kChannels);
  return std::unique_ptr<engine::AudioBackend>(new SdlAudio(rate, channels));
}

SdlAudio::SdlAudio(int rate, int channels)
    : rate_(rate), device_channels_(channels), owner_(kChannels, nullptr), source_paused_(kChannels, false) {
  // Made now rather than at first play, so a sound never stalls a frame.
  for (int i = 0; i < kKnownClipCount; ++i) clip(std::string(kKnownClips[i]));
}

SdlAudio::~SdlAudio() {
  // Playback stops before the chunks are freed. The sample buffers belong to clips_, which
  // outlives this body.
  Mix_HaltChannel(-1);
  for (auto& [name, c] : clips_) Mix_FreeChunk(c.chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Synthesizes a clip on first use and caches it by name; the chunk stays owned by clips_.
Mix_Chunk* SdlAudio::clip(const std::string& name) {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second.chunk;
  const std::vector<float> mono = synthesize(name, rate_);
  Clip c;
  c.samples.reserve(mono.size() * static_cast<std::size_t>(device_channels_));
  // Each mono sample is repeated for every device channel: 0.5 on stereo becomes 16000, 16000. The
  // factor 32000 stays a little under the 16-bit limit of 32767.
  for (float s : mono)
    for (int ch = 0; ch < device_channels_; ++ch) c.samples.push_back(static_cast<std::int16_t>(std::lround(s * 32000.0f)));
  // The chunk points into c.samples without copying it, so that buffer must live as long as the
  // chunk.
  c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.samples.data()),
                              static_cast<Uint32>(c.samples.size() * sizeof(std::int16_t)));
  // The vector's buffer does not move when the Clip is moved into the map.
  return clips_.emplace(name, std::move(c)).first->second.chunk;
}

int SdlAudio::channel_of(const engine::AudioSource& source) const {
  for (int ch = 0; ch < kChannels; ++ch)
    if (owner_[static_cast<std::size_t>(ch)] == &source) return ch;
  return -1;
}

void SdlAudio::apply_volume(int channel, const engine::AudioSource& source) const {
  // Source and listener volumes multiply: 0.5 and 0.5 give 0.25, which is 32 of SDL_mixer's 128.
  const float v = std::clamp(source.volume, 0.0f, 1.0f) * std::clamp(engine::eng().listener.volume, 0.0f, 1.0f);
  Mix_Volume(channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

// Playing a source again restarts it, so a source owns at most one channel and channel_of() can
// stop at its first match.
void SdlAudio::play(engine::AudioSource& source) {
  if (int ch = channel_of(source); ch >= 0) {
    Mix_HaltChannel(ch);
    owner_[static_cast<std::size_t>(ch)] = nullptr;
  }
  Mix_Chunk* chunk = source.clip.empty() ? nullptr : clip(source.clip);
  if (!chunk) return;
  // Pick a channel that no source owns, else one whose sound has finished.
  int ch = -1;
  // owner_ is not cleared when a sound ends by itself, so the second pass may take a channel over
  // from a source that has finished.
  for (int k = 0; k < kChannels && ch < 0; ++k)
    if (!owner_[static_cast<std::size_t>(k)] && !Mix_Playing(k)) ch = k;
  for (int k = 0; k < kChannels && ch < 0; ++k)
    if (!Mix_Playing(k)) ch = k;
  if (ch < 0) {
    if (!warned_full_) std::fprintf(stderr, "busline: all %d sound channels busy; a sound was dropped\n", kChannels);
    warned_full_ = true;
    return;
  }
  apply_volume(ch, source);
  // In SDL_mixer -1 repeats without end and 0 plays once.
  if (Mix_PlayChannel(ch, chunk, source.loop ? -1 : 0) < 0) return;
  owner_[static_cast<std::size_t>(ch)] = &source;
  source_paused_[static_cast<std::size_t>(ch)] = false;
  // apply_pause() runs only when a pause state changes, so a sound started during a pause has to
  // be held here.
  if (listener_paused_ || suspended_) Mix_Pause(ch);
}

void SdlAudio::stop(engine::AudioSource& source) {
  if (int ch = channel_of(source); ch >= 0) {
    Mix_HaltChannel(ch);
    owner_[static_cast<std::size_t>(ch)] = nullptr;
  }
}

void SdlAudio::pause(engine::AudioSource& source) {
  if (int ch = channel_of(source); ch >= 0) {
    Mix_Pause(ch);
    // Only play() clears this flag, and it starts the sound from the beginning.
    source_paused_[static_cast<std::size_t>(ch)] = true;
  }
}

// owner_ holds bare pointers that update() follows, so a source must be forgotten before it is
// destroyed.
void SdlAudio::forget(engine::AudioSource& source) { stop(source); }

bool SdlAudio::is_playing(const engine::AudioSource& source) const {
  const int ch = channel_of(source);
  // Mix_Playing also counts paused channels, hence the flag. A pause of the listener or a
  // suspension does not change the answer.
  return ch >= 0 && Mix_Playing(ch) && !source_paused_[static_cast<std::size_t>(ch)];
}

// A channel resumes only when none of the three reasons to pause holds, so lifting one does not
// wake a sound held by another.
void SdlAudio::apply_pause() {
  for (int ch = 0; ch < kChannels; ++ch) {
    if (!owner_[static_cast<std::size_t>(ch)]) continue;
    if (listener_paused_ || suspended_ || source_paused_[static_cast<std::size_t>(ch)])
      Mix_Pause(ch);
    else
      Mix_Resume(ch);
  }
}

void SdlAudio::update() {
  const bool paused = engine::eng().listener.paused;
  if (paused != listener_paused_) {
    listener_paused_ = paused;
    apply_pause();
  }
  // Volumes are plain fields that can change without a call here, so they are applied again on
  // every update.
  for (int ch = 0; ch < kChannels; ++ch)
    if (const engine::AudioSource* s = owner_[static_cast<std::size_t>(ch)]) apply_volume(ch, *s);
}

void SdlAudio::set_suspended(bool suspended) {
  if (suspended == suspended_) return;
  suspended_ = suspended;
  apply_pause();
}

}  // namespace window
