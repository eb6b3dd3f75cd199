// Audio sources on the software mixer: one voice per playing source.
#include "engine/audio/MixerBackend.h"

#include <algorithm>

#include "engine/Engine.h"

namespace engine {

namespace {
float gain_of(const AudioSource& s) { return std::clamp(s.volume, 0.0f, 1.0f); }
float pitch_of(const AudioSource& s) { return std::clamp(s.pitch, 0.05f, 8.0f); }
}  // namespace

MixerBackend::MixerBackend(int rate, bool worker) : clips_(rate, worker), mixer_(rate) {}

void MixerBackend::release(const AudioSource& source) {
  // The mixer finishes the fade by itself, so the record can go at once. Erasing it also means
  // that update never follows the pointer of a source that was forgotten.
  if (auto it = playing_.find(&source); it != playing_.end()) {
    mixer_.stop(it->second.voice);
    playing_.erase(it);
  }
}

void MixerBackend::play(AudioSource& source) {
  // Playing again restarts: the old voice fades out under its own id while the new one begins.
  release(source);
  if (source.clip.empty()) return;
  ClipPtr clip = clips_.find(source.clip);
  Playing p;
  // This must be read before the clip is moved into the mixer, which leaves the pointer null.
  p.waiting = !clip;
  p.voice = mixer_.start(std::move(clip), source.loop, gain_of(source), pitch_of(source));
  playing_[&source] = p;
}

void MixerBackend::stop(AudioSource& source) { release(source); }

void MixerBackend::pause(AudioSource& source) {
  if (auto it = playing_.find(&source); it != playing_.end()) {
    it->second.paused = true;
    mixer_.set_paused(it->second.voice, true);
  }
}

void MixerBackend::forget(AudioSource& source) { release(source); }

bool MixerBackend::is_playing(const AudioSource& source) const {
  auto it = playing_.find(&source);
  // A source whose clip is still being made counts as playing, though nothing is heard yet.
  return it != playing_.end() && !it->second.paused && (it->second.waiting || !mixer_.finished(it->second.voice));
}

void MixerBackend::update() {
  // Does nothing when the bank has a worker thread; otherwise it may synthesize one clip within
  // this frame.
  clips_.make_next();
  const Listener& l = eng().listener;
  mixer_.set_hold(l.paused || suspended_);
  mixer_.set_master(l.volume);
  for (auto it = playing_.begin(); it != playing_.end();) {
    const AudioSource& s = *it->first;
    Playing& p = it->second;
    if (p.waiting) {
      // Asking again each frame also puts the clip back at the front of the bank's queue.
      if (ClipPtr clip = clips_.find(s.clip)) {
        mixer_.attach(p.voice, std::move(clip));
        p.waiting = false;
      }
    } else if (mixer_.finished(p.voice)) {
      it = playing_.erase(it);
      continue;
    }
    mixer_.set(p.voice, gain_of(s), pitch_of(s));
    ++it;
  }
}

void MixerBackend::set_suspended(bool suspended) {
  suspended_ = suspended;
  // Applied here as well as in update, so the hold does not wait for the next frame.
  mixer_.set_hold(eng().listener.paused || suspended_);
}

}  // namespace engine
