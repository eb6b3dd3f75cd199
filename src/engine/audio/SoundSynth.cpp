// Sound synthesis: noise bursts through simple filters, tones with envelopes, small tunes.
#include "engine/audio/SoundSynth.h"

#include "engine/audio/SynthParts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

// In the order a run needs them: the menu first, then the drive.
const std::string_view kKnownClips[] = {"click",       "music0",           "music1",           "music2",    "engine_idle", "engine_load",
                                        "engine_idle_high", "engine_load_high", "amb_city",  "amb_desert", "amb_snow",   "amb_night", "crash0",      "crash1",
                                        "crash2",    "crash3",   "crash4",       "door",      "horn",        "engine",
                                        "squeal",    "air_hiss", "reverse_beep", "indicator", "impact",      "beep"};
const int kKnownClipCount = static_cast<int>(std::size(kKnownClips));

namespace {

using synth::kTwoPi;
using synth::LowPass;
using synth::Noise;

// The variant indexes the five-entry tables unchecked, so it must be 0 to 4; menu_and_scene_sound
// checks the digit before calling.
std::vector<float> crash(int variant, int rate) {
  // Each variant: a different length, body resonance and brightness, so repeated hits vary.
  const double lengths[] = {0.55, 0.7, 0.45, 0.9, 0.6};
  const double cutoffs[] = {1800, 900, 3200, 600, 1400};
  const double thumps[] = {70, 55, 95, 45, 80};
  const double len = lengths[variant];
  std::vector<float> out(static_cast<std::size_t>(len * rate));
  Noise n(1234u + static_cast<std::uint32_t>(variant) * 77u);
  LowPass lp(cutoffs[variant], rate), lp2(cutoffs[variant] * 0.5, rate);
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // A 2.5 ms rise avoids a click at the start, and higher variants die away faster, at a rate of
    // 5 to 9 per second.
    const float env = static_cast<float>(std::exp(-t * (5.0 + variant)) * std::min(1.0, t * 400.0));
    // Metal rattle: the noise gated in short grains after the first hit.
    const float rattle = t > 0.08 && std::fmod(t * (23.0 + variant * 4), 1.0) < 0.3 ? 0.5f : 1.0f;
    const float body = lp2(lp(n.next()));
    // The phase is summed sample by sample because the pitch slides down to 40% of its start, from
    // 70 to 28 Hz for variant 0. Multiplying the changing frequency by the time instead would give
    // a different sweep.
    phase += kTwoPi * thumps[variant] * (1.0 - 0.6 * t / len) / rate;
    const float thump = static_cast<float>(std::sin(phase) * std::exp(-t * 12.0));
    // This sum is not scaled to fit -1..1 here; synthesize clamps whatever goes over.
    out[i] = env * (body * 2.2f * rattle + thump * 0.9f);
  }
  return out;
}

std::vector<float> door(int rate) {
  const double len = 1.1;
  std::vector<float> out(static_cast<std::size_t>(len * rate));
  Noise n(99u);
  LowPass lp(5000, rate), remove_low(400, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const float raw = lp(n.next());
    const float hiss = raw - remove_low(raw);  // a high-passed hiss, as compressed air sounds
    // The pieces meet at 0.7 s: the slow fall has reached 1 - 0.7 * 0.6 = 0.58, which is the
    // factor the exponential tail starts from. Changing one without the other would put a jump in
    // the hiss.
    const double env = std::min(1.0, t * 30.0) * (t < 0.7 ? 1.0 - t * 0.6 : std::exp(-(t - 0.7) * 9.0) * 0.58);
    // The door hitting its stop at the end.
    const double clunk = t > 0.85 ? std::sin(kTwoPi * 110.0 * (t - 0.85)) * std::exp(-(t - 0.85) * 30.0) : 0.0;
    out[i] = static_cast<float>(hiss * env * 1.1 + clunk * 0.6);
  }
  return out;
}

std::vector<float> horn(int rate) {
  const double len = 0.9;
  std::vector<float> out(static_cast<std::size_t>(len * rate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double s = 0.0;
    // Two reed tones a major third apart, a few harmonics each.
    for (double f : {349.2, 440.0})
      for (int h = 1; h <= 5; ++h) s += std::sin(kTwoPi * f * h * t) / h;
    // Rises over about 17 ms and falls to zero over the last 50 ms, so neither end clicks.
    const double env = std::min(1.0, t * 60.0) * std::min(1.0, (len - t) * 20.0);
    // The harmonics of both tones can add up to at most about 4.57, and 0.22 brings that to about
    // 1.
    out[i] = static_cast<float>(s * 0.22 * env);
  }
  return out;
}

std::vector<float> click(int rate) {
  std::vector<float> out(static_cast<std::size_t>(0.03 * rate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // No separate fades are needed: the sine starts at zero, and after 30 ms the decay is down to
    // exp(-7.5), about 0.0006.
    out[i] = static_cast<float>(std::sin(kTwoPi * 1800.0 * t) * std::exp(-t * 250.0) * 0.8);
  }
  return out;
}

std::vector<float> engine_hum(int rate) {
  // Two seconds, every partial a whole number of cycles in it, so the loop is seamless.
  const double len = 2.0;
  std::vector<float> out(static_cast<std::size_t>(len * rate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The wobble has to fit the loop too: 6 Hz makes 12 whole cycles in two seconds, as the 45 Hz
    // partial makes 90. A new frequency here must be a multiple of 0.5 Hz.
    const double wobble = 1.0 + 0.15 * std::sin(kTwoPi * 6.0 * t);
    double s = 0.0;
    const double amps[] = {1.0, 0.6, 0.45, 0.3, 0.2, 0.12};
    for (int h = 0; h < 6; ++h) s += amps[h] * std::sin(kTwoPi * 45.0 * (h + 1) * t + h * 0.7);
    // The amplitudes sum to 2.67, so the peak stays under 2.67 * 0.25 * 1.15, about 0.77.
    out[i] = static_cast<float>(s * 0.25 * wobble);
  }
  return out;
}

// Twelve semitones double the frequency: 0 gives 440 Hz, 12 gives 880 Hz and -9 about 261.6 Hz.
double note_hz(int semitones_from_a4) { return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0); }

std::vector<float> music(int variant, int rate) {
  struct Tune {
    double bpm;
    int root;             // semitones from A4
    const char* melody;   // 32 eighth notes: '0'-'9' scale steps, '.' a rest
    const char* bass;     // 16 quarter notes, scale steps
  };
  // Pentatonic tunes of 32 eighths (4 bars), each note ending inside the loop.
  const Tune tunes[] = {
      {124, -9, "0.2.4.2.5.4.2.0.4.5.7.5.4.2.0...", "0055334400553344"},
      {100, -4, "4..2..0.1.2.4...5..4..2.1.0.....", "0033224400332200"},
      {140, -7, "02024202420247507570757075704240", "0044557700445577"},
  };
  const Tune& tune = tunes[variant];
  // Two octaves of five steps, in semitones above the root. The ten entries match the digits 0 to
  // 9, so each digit in a tune is a valid index; step 5 is the root an octave up.
  const int scale[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
  // Two eighths to a beat: at 124 bpm one lasts about 0.242 s, and the 32 of them about 7.74 s.
  const double eighth = 60.0 / tune.bpm / 2.0;
  const std::string_view melody(tune.melody), bass(tune.bass);
  const std::size_t eighths = 32;
  const double len = eighth * static_cast<double>(eighths);
  std::vector<float> out(static_cast<std::size_t>(len * rate), 0.0f);
  // Adds into the buffer, so melody, bass and kick can overlap, and cuts off whatever would run
  // past its end.
  auto add_note = [&](double start, double dur, double hz, double amp, bool square) {
    const auto first = static_cast<std::size_t>(start * rate);
    const auto count = static_cast<std::size_t>(dur * rate);
    for (std::size_t k = 0; k < count && first + k < out.size(); ++k) {
      const double t = static_cast<double>(k) / rate;
      // Up in 5 ms, a steady decay, then down to zero over the last 12.5 ms, so notes join without
      // clicks.
      const double env = std::min(1.0, t * 200.0) * std::exp(-t * 3.0) * std::min(1.0, (dur - t) * 80.0);
      double s = std::sin(kTwoPi * hz * t);
      // The first three odd harmonics of a square wave give the melody a brighter tone than the
      // bass's plain sine.
      if (square) s = s + std::sin(kTwoPi * 3.0 * hz * t) / 3.0 + std::sin(kTwoPi * 5.0 * hz * t) / 5.0;
      out[first + k] += static_cast<float>(s * env * amp);
    }
  };
  for (std::size_t i = 0; i < eighths; ++i) {
    const char c = melody[i];
    // A rest adds nothing. In the first tune the step '4' is -9 + 12 + 9 = 12 semitones, or 880
    // Hz.
    if (c >= '0' && c <= '9') add_note(static_cast<double>(i) * eighth, eighth * 0.95, note_hz(tune.root + 12 + scale[c - '0']), 0.22, true);
  }
  for (std::size_t q = 0; q < eighths / 2; ++q) {
    const char c = bass[q];
    // Unlike the melody, the bass has no test for rests, so its string must hold 16 digits and
    // nothing else.
    add_note(static_cast<double>(q) * 2.0 * eighth, eighth * 1.9, note_hz(tune.root - 12 + scale[c - '0']), 0.35, false);
  }
  // A soft kick on every beat.
  for (std::size_t q = 0; q < eighths / 2; ++q) {
    const auto first = static_cast<std::size_t>(static_cast<double>(q) * 2.0 * eighth * rate);
    for (std::size_t k = 0; k < static_cast<std::size_t>(0.12 * rate) && first + k < out.size(); ++k) {
      const double t = static_cast<double>(k) / rate;
      // With t squared in the phase, the pitch heard is 60 - 240t: it drops from 60 Hz to about 31
      // Hz over the 0.12 s.
      out[first + k] += static_cast<float>(std::sin(kTwoPi * (60.0 - 120.0 * t) * t) * std::exp(-t * 30.0) * 0.35);
    }
  }
  return out;
}

std::vector<float> beep(int rate) {
  std::vector<float> out(static_cast<std::size_t>(0.15 * rate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The sine starts at zero, so only the end needs a fade, over the last 17 ms.
    out[i] = static_cast<float>(std::sin(kTwoPi * 880.0 * t) * std::min(1.0, (0.15 - t) * 60.0) * 0.35);
  }
  return out;
}

std::vector<float> menu_and_scene_sound(std::string_view name, int rate) {
  // The length is tested first so that reading the sixth character is in range. A name such as
  // "crash5" matches nothing and ends as the beep.
  if (name.size() == 6 && name.substr(0, 5) == "crash" && name[5] >= '0' && name[5] <= '4') return crash(name[5] - '0', rate);
  if (name.size() == 6 && name.substr(0, 5) == "music" && name[5] >= '0' && name[5] <= '2') return music(name[5] - '0', rate);
  if (name == "door") return door(rate);
  if (name == "horn") return horn(rate);
  if (name == "click") return click(rate);
  if (name == "engine") return engine_hum(rate);
  // An unknown name gets a beep rather than an empty clip, so a misspelt one is heard.
  return beep(rate);
}

}  // namespace

std::vector<float> synthesize(std::string_view name, int rate) {
  // An empty result is how driving_sound says that a name is not one of its own.
  std::vector<float> s = synth::driving_sound(name, rate);
  if (s.empty()) s = menu_and_scene_sound(name, rate);
  for (float& x : s) x = std::clamp(x, -1.0f, 1.0f);
  return s;
}

}  // namespace engine
