// The sound device opened beside the start-up; what plays meanwhile is handed over.
#include "frontends/window/audio/LateAudio.h"

#include <SDL.h>

#include <algorithm>
#include <system_error>

namespace window {

LateAudio::~LateAudio() {
  if (thread_.joinable()) thread_.join();
}

void LateAudio::start() {
  if (thread_.joinable() || opened_) return;
#ifndef __EMSCRIPTEN__
  try {
    thread_ = std::thread([this] {
      backend_ = open_();
      // SDL keeps storage (its error text) for every thread that calls it; this one is not SDL's,
      // so nothing else frees it.
      SDL_TLSCleanup();
      opened_ = true;
    });
    return;
  } catch (const std::system_error&) {
  }
#endif
  backend_ = open_();
  opened_ = true;
}

std::unique_ptr<engine::AudioBackend> LateAudio::take(bool wait) {
  if (!opened_ && !(wait && thread_.joinable())) return nullptr;
  if (thread_.joinable()) thread_.join();
  if (!backend_) return nullptr;
  for (const Pending& p : pending_) {
    backend_->play(*p.source);
    if (p.paused) backend_->pause(*p.source);
  }
  pending_.clear();
  return std::move(backend_);
}

void LateAudio::drop(const engine::AudioSource& source) {
  std::erase_if(pending_, [&](const Pending& p) { return p.source == &source; });
}

void LateAudio::play(engine::AudioSource& source) {
  drop(source);
  pending_.push_back({&source, false});
}

void LateAudio::pause(engine::AudioSource& source) {
  for (Pending& p : pending_)
    if (p.source == &source) p.paused = true;
}

bool LateAudio::is_playing(const engine::AudioSource& source) const {
  return std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.source == &source && !p.paused; });
}

}  // namespace window
