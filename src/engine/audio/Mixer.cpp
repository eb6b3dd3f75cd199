// The software mixer: linear-interpolated resampling for pitch, gliding gains, a soft limiter.
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {
// Glide times: gains settle in about 15 ms (no zipper noise), a stop in about 5 ms, pitch in about 40 ms.
constexpr double kGainGlide = 0.015, kStopGlide = 0.005, kPitchGlide = 0.04;

// Above the knee, loud sums bend smoothly towards full scale instead of clipping.
float limit(float x) {
  constexpr float knee = 0.8f;
  // The slope of tanh at zero is 1, so the curve meets the straight part without a corner, and the
  // result stays within -1..1. An input of 1.0 gives 0.8 + 0.2 * tanh(1), about 0.95.
  const float a = std::fabs(x);
  if (a <= knee) return x;
  return std::copysign(knee + (1.0f - knee) * std::tanh((a - knee) / (1.0f - knee)), x);
}
}  // namespace

// Current and target values start equal, so a new voice sounds at its set gain from the first
// sample instead of gliding in. The pitch floor keeps the position moving forward, so a one-shot
// reaches its end.
Mixer::VoiceId Mixer::start(ClipPtr clip, bool loop, float gain, float pitch) {
  std::lock_guard lock(mutex_);
  const VoiceId id = next_++;
  Voice& v = voices_[id];
  v.clip = std::move(clip);
  v.loop = loop;
  v.gain = v.target_gain = std::max(gain, 0.0f);
  v.pitch = v.target_pitch = std::max(pitch, 0.01f);
  return id;
}

void Mixer::attach(VoiceId id, ClipPtr clip) {
  std::lock_guard lock(mutex_);
  // Only an empty voice takes a clip: swapping one in mid-play could leave the position beyond the
  // end of a shorter clip.
  if (auto it = voices_.find(id); it != voices_.end() && !it->second.clip) it->second.clip = std::move(clip);
}

void Mixer::set(VoiceId id, float gain, float pitch) {
  std::lock_guard lock(mutex_);
  auto it = voices_.find(id);
  // A stopping voice ignores new values, since a raised target would keep its gain from falling to
  // the level where render drops it.
  if (it == voices_.end() || it->second.stopping) return;
  it->second.target_gain = std::max(gain, 0.0f);
  it->second.target_pitch = std::max(pitch, 0.01f);
}

void Mixer::set_paused(VoiceId id, bool paused) {
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(id); it != voices_.end()) it->second.paused = paused;
}

void Mixer::stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  // A voice not yet heard (no clip, paused or silent) goes at once; a sounding one fades.
  if (!it->second.clip || it->second.paused || hold_ || it->second.gain <= 0.0f) {
    // Render does not advance the gain of a held, paused or clipless voice, so a fade would wait
    // there unfinished.
    voices_.erase(it);
    return;
  }
  // Render now uses the faster stop glide and erases the voice once its gain is below 0.0001. From
  // a gain of 1 that takes about 9.2 glide times, or 46 ms.
  it->second.stopping = true;
  it->second.target_gain = 0.0f;
}

bool Mixer::finished(VoiceId id) const {
  std::lock_guard lock(mutex_);
  auto it = voices_.find(id);
  // An unknown id counts as finished, because render erases ended voices without telling the
  // caller.
  return it == voices_.end() || it->second.stopping;
}

void Mixer::set_hold(bool hold) {
  std::lock_guard lock(mutex_);
  hold_ = hold;
}

void Mixer::set_master(float gain) {
  std::lock_guard lock(mutex_);
  master_target_ = std::clamp(gain, 0.0f, 1.0f);
}

void Mixer::render(float* out, int frames, int channels) {
  const auto count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
  std::fill(out, out + count, 0.0f);
  std::lock_guard lock(mutex_);
  if (hold_ || frames <= 0) return;
  // The share of the remaining distance covered per sample. At 48000 Hz the gain step is 1 -
  // exp(-1/720), about 0.0014, which covers 63% of the way in 720 samples, or 15 ms.
  const float gain_step = static_cast<float>(1.0 - std::exp(-1.0 / (kGainGlide * rate_)));
  const float stop_step = static_cast<float>(1.0 - std::exp(-1.0 / (kStopGlide * rate_)));
  const float pitch_step = static_cast<float>(1.0 - std::exp(-1.0 / (kPitchGlide * rate_)));
  // Kept between calls: the audio thread should not allocate while it mixes.
  std::vector<float>& mono = scratch_;
  mono.assign(static_cast<std::size_t>(frames), 0.0f);
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    bool gone = false;
    if (v.clip && !v.clip->empty() && !v.paused) {
      const Clip& c = *v.clip;
      const float step = v.stopping ? stop_step : gain_step;
      const double size = static_cast<double>(c.size());
      for (int i = 0; i < frames; ++i) {
        v.gain += (v.target_gain - v.gain) * step;
        v.pitch += (v.target_pitch - v.pitch) * pitch_step;
        // The position is at least 0 and below the clip's size here, because the end check below
        // wraps it or drops the voice. At 2.25 the output is three quarters of sample 2 and one
        // quarter of sample 3; at the last sample a loop blends into the first and a one-shot
        // holds its value.
        const auto k = static_cast<std::size_t>(v.position);
        const float frac = static_cast<float>(v.position - static_cast<double>(k));
        const std::size_t k1 = k + 1 < c.size() ? k + 1 : (v.loop ? 0 : k);
        const float a = c[k], b = c[k1];
        mono[static_cast<std::size_t>(i)] += (a + (b - a) * frac) * kClipScale * v.gain;
        v.position += v.pitch;
        if (v.position >= size) {
          if (!v.loop) {
            gone = true;
            break;
          }
          // The overshoot is kept so the loop stays in time: with 100 samples, 107.5 becomes 7.5.
          // The remainder also copes with a pitch step longer than the whole clip.
          v.position = std::fmod(v.position, size);
        }
        if (v.stopping && v.gain < 1e-4f) {
          gone = true;
          break;
        }
      }
    }
    it = gone ? voices_.erase(it) : std::next(it);
  }
  for (int i = 0; i < frames; ++i) {
    master_ += (master_target_ - master_) * gain_step;
    const float s = limit(mono[static_cast<std::size_t>(i)] * master_);
    for (int ch = 0; ch < channels; ++ch) out[static_cast<std::size_t>(i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)] = s;
  }
}

}  // namespace engine
