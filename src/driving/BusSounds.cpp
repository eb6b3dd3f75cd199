// The bus's and the traffic's sounds, made in code: a six-cylinder diesel at idle and under load,
// each at a low and a high engine speed (the mixer pitches and crossfades them), tyre squeal, the
// air-brake hiss, the reverse beeper, the indicator relay, an impact, the horn and a car's hum.
#include "driving/BusSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/audio/SoundSynth.h"
#include "engine/audio/SynthParts.h"

namespace driving {

namespace {

using namespace engine::synth;  // the noise, filters and loop tools of every sound here

constexpr int kCylinders = 6;

// One resonance of the engine block and exhaust: a decaying sine.
struct Mode {
  double hz, tau, amp;
};

// A diesel's firing train, added round a loop so the loop has no seam: every firing rings the
// block's resonances, and a diesel's combustion knock adds a short clatter of high noise.
std::vector<float> diesel(int rate, bool load, double rpm) {
  const double firing_hz = rpm / 60.0 * kCylinders / 2.0;
  // Whole engine cycles, about a second and a half of them.
  const int firings = kCylinders * std::max(1, static_cast<int>(std::lround(1.5 * firing_hz / kCylinders)));
  const auto len = static_cast<std::size_t>(std::lround(firings / firing_hz * rate));
  std::vector<float> out(len, 0.0f);
  const Mode idle_modes[] = {{68, 0.022, 0.75}, {148, 0.016, 0.8}, {330, 0.008, 0.45}, {760, 0.004, 0.25}, {1600, 0.002, 0.12}};
  const Mode load_modes[] = {{62, 0.045, 1.0}, {135, 0.030, 0.95}, {290, 0.016, 0.7}, {610, 0.008, 0.42}, {1250, 0.004, 0.22}};
  const Mode* modes = load ? load_modes : idle_modes;
  const double cylinder_gain[kCylinders] = {1.0, 0.88, 1.07, 0.93, 1.12, 0.95};  // no two cylinders alike
  Noise n(load ? 707u : 303u);
  const double period = static_cast<double>(len) / firings;
  // One firing's ring of the block, made once; every firing adds it at its own strength.
  std::vector<float> body(static_cast<std::size_t>(0.16 * rate));
  for (std::size_t i = 0; i < body.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double s = 0.0;
    for (int m = 0; m < 5; ++m) s += modes[m].amp * std::exp(-t / modes[m].tau) * std::sin(kTwoPi * modes[m].hz * t);
    body[i] = static_cast<float>(s);
  }
  const auto knock_len = static_cast<std::size_t>(0.012 * rate);
  const float clatter = load ? 0.35f : 0.6f;
  for (int k = 0; k < firings; ++k) {
    // A little scatter in the timing and strength of each firing.
    const auto start = static_cast<std::size_t>(std::lround(k * period + n.next() * 0.0004 * rate + static_cast<double>(len)));
    const auto amp = static_cast<float>(cylinder_gain[k % kCylinders] * (1.0 + 0.06 * n.next()));
    BandPass knock(load ? 2400 : 3100, 1400, rate);
    for (std::size_t i = 0; i < body.size(); ++i) {
      float s = body[i];
      if (i < knock_len) s += clatter * 3.0f * knock(n.next()) * static_cast<float>(std::exp(-static_cast<double>(i) / rate / 0.0018));
      out[(start + i) % len] += s * amp;
    }
  }
  if (load) {
    // Under load the exhaust roars between the firings too: low noise swelling with each one.
    LowPass lp(500, rate), lp2(500, rate);
    std::vector<float> roar(len + static_cast<std::size_t>(0.2 * rate));
    for (std::size_t i = 0; i < roar.size(); ++i) {
      const double phase = std::fmod(static_cast<double>(i) / period, 1.0);
      // Each pulse rises over a few hundredths of a cycle: a jump in the envelope would click.
      roar[i] = lp2(lp(n.next())) * static_cast<float>(1.2 + 2.0 * std::exp(-phase * 5.0) * std::min(1.0, phase / 0.04));
    }
    roar = close_loop(std::move(roar), static_cast<std::size_t>(0.2 * rate));
    for (std::size_t i = 0; i < len; ++i) out[i] += roar[i] * 1.6f;
  }
  remove_offset(out);
  normalize(out, load ? 0.9f : 0.8f);
  return out;
}

std::vector<float> squeal(int rate) {
  const std::size_t fade = static_cast<std::size_t>(0.25 * rate);
  std::vector<float> out(static_cast<std::size_t>(1.2 * rate) + fade);
  Noise n(55u);
  BandPass band(1500, 500, rate);
  double p1 = 0.0, p2 = 0.0, p3 = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The rubber's stick-slip wanders in pitch.
    const double wander = 1.0 + 0.035 * std::sin(kTwoPi * 2.7 * t) + 0.02 * std::sin(kTwoPi * 7.9 * t + 1.0);
    p1 += kTwoPi * 820.0 * wander / rate;
    p2 += kTwoPi * 1240.0 * wander / rate;
    p3 += kTwoPi * 1710.0 * wander / rate;
    const double tone = std::sin(p1) + 0.6 * std::sin(p2) + 0.35 * std::sin(p3);
    const double flutter = 0.75 + 0.25 * std::sin(kTwoPi * 11.0 * t);
    out[i] = static_cast<float>(tone * flutter * 0.5 + band(n.next()) * 3.0);
  }
  out = close_loop(std::move(out), fade);
  normalize(out, 0.7f);
  return out;
}

std::vector<float> air_hiss(int rate) {
  const double len = 1.4;
  std::vector<float> out(static_cast<std::size_t>(len * rate));
  Noise n(808u);
  LowPass top(8000, rate), low(1800, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const float raw = top(n.next());
    const float hiss = raw - low(raw);
    // A sharp release from the valve, then the pressure bleeding off.
    const double env = std::min(1.0, t / 0.008) * (t < 0.12 ? 1.0 : 0.55 * std::exp(-(t - 0.12) * 3.0) + 0.45 * std::exp(-(t - 0.12) * 14.0)) *
                       std::min(1.0, (len - t) / 0.05);
    const double valve = std::sin(kTwoPi * 1100.0 * t) * std::exp(-t / 0.006);
    out[i] = static_cast<float>(hiss * env + valve * 0.3);
  }
  normalize(out, 0.7f);
  return out;
}

std::vector<float> reverse_beep(int rate) {
  // Half a second on, half off: a loop that starts with the tone.
  std::vector<float> out(static_cast<std::size_t>(1.0 * rate), 0.0f);
  const double on = 0.5;
  for (std::size_t i = 0; i < static_cast<std::size_t>(on * rate); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double env = std::min(1.0, t / 0.004) * std::min(1.0, (on - t) / 0.004);
    out[i] = static_cast<float>((std::sin(kTwoPi * 1040.0 * t) + 0.25 * std::sin(kTwoPi * 3120.0 * t)) * env);
  }
  normalize(out, 0.6f);
  return out;
}

// A relay's tick: a few fast-ringing metal modes and a breath of noise.
void add_tick(std::vector<float>& out, double at, int rate, double pitch, std::uint32_t seed) {
  Noise n(seed);
  const Mode modes[] = {{2400 * pitch, 0.002, 1.0}, {5200 * pitch, 0.001, 0.5}, {800 * pitch, 0.004, 0.6}};
  const auto first = static_cast<std::size_t>(at * rate);
  for (std::size_t i = 0; i < static_cast<std::size_t>(0.03 * rate) && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double s = n.next() * 0.4 * std::exp(-t / 0.0006);
    for (const Mode& m : modes) s += m.amp * std::exp(-t / m.tau) * std::sin(kTwoPi * m.hz * t);
    out[first + i] += static_cast<float>(s);
  }
}

std::vector<float> indicator(int rate) {
  std::vector<float> out(static_cast<std::size_t>(0.7 * rate), 0.0f);
  add_tick(out, 0.0, rate, 1.0, 11u);
  add_tick(out, 0.35, rate, 0.75, 12u);
  normalize(out, 0.5f);
  return out;
}

std::vector<float> impact(int rate) {
  const double len = 0.9;
  std::vector<float> out(static_cast<std::size_t>(len * rate));
  Noise n(4242u);
  LowPass crunch(2500, rate);
  // Body panels ring at inharmonic ratios, as a struck plate does.
  const Mode panels[] = {{182, 0.25, 0.5}, {433, 0.15, 0.4}, {1021, 0.08, 0.3}, {2377, 0.04, 0.2}};
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += kTwoPi * (40.0 + 32.0 * std::exp(-t * 8.0)) / rate;
    double s = std::sin(phase) * std::exp(-t * 9.0) * 1.2;
    for (const Mode& m : panels) s += m.amp * std::exp(-t / m.tau) * std::sin(kTwoPi * m.hz * t);
    s += crunch(n.next()) * 2.5 * std::exp(-t * 22.0);
    out[i] = static_cast<float>(s * std::min(1.0, t / 0.001) * std::min(1.0, (len - t) / 0.05));
  }
  normalize(out, 0.9f);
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
    const double env = std::min(1.0, t * 60.0) * std::min(1.0, (len - t) * 20.0);
    out[i] = static_cast<float>(s * 0.22 * env);
  }
  return out;
}

std::vector<float> engine_hum(int rate) {
  // Two seconds, every partial a whole number of cycles in it, so the loop is seamless.
  const double len = 2.0;
  std::vector<float> out(static_cast<std::size_t>(len * rate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double wobble = 1.0 + 0.15 * std::sin(kTwoPi * 6.0 * t);
    double s = 0.0;
    const double amps[] = {1.0, 0.6, 0.45, 0.3, 0.2, 0.12};
    for (int h = 0; h < 6; ++h) s += amps[h] * std::sin(kTwoPi * 45.0 * (h + 1) * t + h * 0.7);
    out[i] = static_cast<float>(s * 0.25 * wobble);
  }
  return out;
}

std::vector<float> bus_sound(std::string_view name, int rate) {
  if (name == "engine_idle") return diesel(rate, false, kEngineLowRpm);
  if (name == "engine_load") return diesel(rate, true, kEngineLowRpm);
  if (name == "engine_idle_high") return diesel(rate, false, kEngineHighRpm);
  if (name == "engine_load_high") return diesel(rate, true, kEngineHighRpm);
  if (name == "squeal") return squeal(rate);
  if (name == "air_hiss") return air_hiss(rate);
  if (name == "reverse_beep") return reverse_beep(rate);
  if (name == "indicator") return indicator(rate);
  if (name == "impact") return impact(rate);
  if (name == "horn") return horn(rate);
  return engine_hum(rate);
}

}  // namespace

void add_bus_sounds() {
  // The diesel loops come right after the menu's sounds, the rest once a drive has begun.
  engine::add_sounds(20, {"engine_idle", "engine_load", "engine_idle_high", "engine_load_high"}, bus_sound);
  engine::add_sounds(40, {"horn", "engine", "squeal", "air_hiss", "reverse_beep", "indicator", "impact"}, bus_sound);
}

}  // namespace driving
