// The game's own sounds, made in code: the crashes, the door, the menu's click, three looping menu
// tunes and the places' ambient beds (wind or traffic: 4 s loops whose swells repeat with the loop).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/audio/SoundSynth.h"
#include "engine/audio/SynthParts.h"

namespace game {

namespace {

using namespace engine::synth;  // the noise, filters and loop tools of every sound here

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
    const float env = static_cast<float>(std::exp(-t * (5.0 + variant)) * std::min(1.0, t * 400.0));
    // Metal rattle: the noise gated in short grains after the first hit.
    const float rattle = t > 0.08 && std::fmod(t * (23.0 + variant * 4), 1.0) < 0.3 ? 0.5f : 1.0f;
    const float body = lp2(lp(n.next()));
    phase += kTwoPi * thumps[variant] * (1.0 - 0.6 * t / len) / rate;
    const float thump = static_cast<float>(std::sin(phase) * std::exp(-t * 12.0));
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
    const double env = std::min(1.0, t * 30.0) * (t < 0.7 ? 1.0 - t * 0.6 : std::exp(-(t - 0.7) * 9.0) * 0.58);
    // The door hitting its stop at the end.
    const double clunk = t > 0.85 ? std::sin(kTwoPi * 110.0 * (t - 0.85)) * std::exp(-(t - 0.85) * 30.0) : 0.0;
    out[i] = static_cast<float>(hiss * env * 1.1 + clunk * 0.6);
  }
  return out;
}

std::vector<float> click(int rate) {
  std::vector<float> out(static_cast<std::size_t>(0.03 * rate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    out[i] = static_cast<float>(std::sin(kTwoPi * 1800.0 * t) * std::exp(-t * 250.0) * 0.8);
  }
  return out;
}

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
  const int scale[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
  const double eighth = 60.0 / tune.bpm / 2.0;
  const std::string_view melody(tune.melody), bass(tune.bass);
  const std::size_t eighths = 32;
  const double len = eighth * static_cast<double>(eighths);
  std::vector<float> out(static_cast<std::size_t>(len * rate), 0.0f);
  auto add_note = [&](double start, double dur, double hz, double amp, bool square) {
    const auto first = static_cast<std::size_t>(start * rate);
    const auto count = static_cast<std::size_t>(dur * rate);
    for (std::size_t k = 0; k < count && first + k < out.size(); ++k) {
      const double t = static_cast<double>(k) / rate;
      const double env = std::min(1.0, t * 200.0) * std::exp(-t * 3.0) * std::min(1.0, (dur - t) * 80.0);
      double s = std::sin(kTwoPi * hz * t);
      if (square) s = s + std::sin(kTwoPi * 3.0 * hz * t) / 3.0 + std::sin(kTwoPi * 5.0 * hz * t) / 5.0;
      out[first + k] += static_cast<float>(s * env * amp);
    }
  };
  for (std::size_t i = 0; i < eighths; ++i) {
    const char c = melody[i];
    if (c >= '0' && c <= '9') add_note(static_cast<double>(i) * eighth, eighth * 0.95, note_hz(tune.root + 12 + scale[c - '0']), 0.22, true);
  }
  for (std::size_t q = 0; q < eighths / 2; ++q) {
    const char c = bass[q];
    add_note(static_cast<double>(q) * 2.0 * eighth, eighth * 1.9, note_hz(tune.root - 12 + scale[c - '0']), 0.35, false);
  }
  // A soft kick on every beat.
  for (std::size_t q = 0; q < eighths / 2; ++q) {
    const auto first = static_cast<std::size_t>(static_cast<double>(q) * 2.0 * eighth * rate);
    for (std::size_t k = 0; k < static_cast<std::size_t>(0.12 * rate) && first + k < out.size(); ++k) {
      const double t = static_cast<double>(k) / rate;
      out[first + k] += static_cast<float>(std::sin(kTwoPi * (60.0 - 120.0 * t) * t) * std::exp(-t * 30.0) * 0.35);
    }
  }
  return out;
}

// A leaky integrator of white noise: the deep rumble of distant traffic or wind.
class Brown {
 public:
  explicit Brown(std::uint32_t seed) : n_(seed) {}
  float next() { return y_ = y_ * 0.996f + n_.next() * 0.06f; }

 private:
  Noise n_;
  float y_ = 0.0f;
};

// Ambient beds: 4 s loops whose slow swells repeat with the loop.
std::vector<float> ambient(std::string_view place, int rate) {
  const double len = 4.0;
  const std::size_t fade = static_cast<std::size_t>(0.5 * rate);
  std::vector<float> out(static_cast<std::size_t>(len * rate) + fade);
  Brown rumble(17u);
  Noise n(23u);
  LowPass warm(250, rate), warm2(200, rate);
  BandPass tyres(900, 800, rate), wind(550, 180, rate), whistle(1250, 40, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double slow = std::sin(kTwoPi * t / len), fast = std::sin(kTwoPi * 3.0 * t / len + 0.7);
    double s = 0.0;
    if (place == "amb_city") {
      // Distant tyres swell and fade once a loop, out of step with the rumble: no beat to hear.
      const double passing = std::sin(kTwoPi * t / len + 2.1);
      s = warm(rumble.next()) * (1.0 + 0.3 * slow) * 3.0 + tyres(n.next()) * (0.45 + 0.2 * passing);
    } else if (place == "amb_desert") {
      wind.tune(560.0 + 260.0 * slow + 90.0 * fast);
      const double gust = 0.55 + 0.45 * (0.5 + 0.5 * slow) * (0.7 + 0.3 * fast);
      s = wind(n.next()) * 4.0 * gust + warm(rumble.next()) * 1.2;
    } else if (place == "amb_snow") {
      // Muffled: snow swallows the highs; a thin whistle comes and goes.
      const double gust = 0.5 + 0.5 * std::sin(kTwoPi * t / len + 1.0);
      s = warm2(warm(rumble.next())) * 5.0 * (0.8 + 0.2 * slow) + whistle(n.next()) * 6.0 * gust * gust;
    } else {  // amb_night: crickets over a faint rumble
      const double cycle = std::fmod(t, 0.8);
      const double pulse = std::fmod(cycle, 0.04);
      const double chirp = cycle < 0.12 && pulse < 0.022 ? std::pow(std::sin(kTwoPi / 2.0 * pulse / 0.022), 2.0) : 0.0;
      s = warm(rumble.next()) * 1.5 + chirp * std::sin(kTwoPi * 4600.0 * t) * 0.25 * (0.6 + 0.4 * slow);
    }
    out[i] = static_cast<float>(s);
  }
  out = close_loop(std::move(out), fade);
  normalize(out, 0.6f);
  return out;
}

std::vector<float> game_sound(std::string_view name, int rate) {
  if (name.size() == 6 && name.substr(0, 5) == "crash") return crash(name[5] - '0', rate);
  if (name.size() == 6 && name.substr(0, 5) == "music") return music(name[5] - '0', rate);
  if (name == "door") return door(rate);
  if (name == "click") return click(rate);
  return ambient(name, rate);
}

// In the order a run first needs them: the menu, then (after the bus's diesel) the drive.
[[maybe_unused]] const bool sounds_added =
    engine::add_sounds(10, {"click", "music0", "music1", "music2"}, game_sound) &&
    engine::add_sounds(30, {"amb_city", "amb_desert", "amb_snow", "amb_night", "crash0", "crash1", "crash2", "crash3",
                            "crash4", "door"},
                       game_sound);

}  // namespace

}  // namespace game
