// The software mixer: voices playing clips at a gain and a pitch, summed into the output buffer.
#pragma once
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/audio/ClipBank.h"

namespace engine {

// Shared by the main thread (which starts voices and sets their gain and pitch) and the audio
// thread (which renders); every call takes the one lock, briefly. Gain and pitch glide to the
// values set, so parameter changes and stops never click.
class Mixer {
 public:
  explicit Mixer(int rate) : rate_(rate) {}
  using VoiceId = int;

  // A voice without a clip yet waits silently until `attach` gives it one.
  VoiceId start(ClipPtr clip, bool loop, float gain, float pitch);
  void attach(VoiceId id, ClipPtr clip);
  void set(VoiceId id, float gain, float pitch);
  void set_paused(VoiceId id, bool paused);
  // Fades the voice out over a few milliseconds, then drops it.
  void stop(VoiceId id);
  // A one-shot voice that has played to its end (or a stopped one): its id is forgotten.
  bool finished(VoiceId id) const;
  // Holds every voice where it is and outputs silence (listener pause, app in the background).
  void set_hold(bool hold);
  void set_master(float gain);

  // Overwrites `frames` frames of `channels` interleaved samples.
  void render(float* out, int frames, int channels);
  int rate() const { return rate_; }

 private:
  struct Voice {
    ClipPtr clip;
    double position = 0.0;
    float gain = 0.0f, target_gain = 0.0f;
    float pitch = 1.0f, target_pitch = 1.0f;
    bool loop = false, paused = false, stopping = false;
  };

  const int rate_;
  mutable std::mutex mutex_;
  std::unordered_map<VoiceId, Voice> voices_;
  VoiceId next_ = 1;
  bool hold_ = false;
  float master_ = 1.0f, master_target_ = 1.0f;
  std::vector<float> scratch_;
};

}  // namespace engine
