// Building blocks the sound synthesis shares: noise, simple filters and seamless loops.
#pragma once
#include <cmath>
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine::synth {

constexpr double kTwoPi = 6.283185307179586;

// White noise in -1..1, the same sequence for the same seed.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : s_(seed ? seed : 1u) {}
  float next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_ & 0xffffffu) / 8388607.5f - 1.0f;
  }

 private:
  std::uint32_t s_;
};

// One-pole low-pass; cutoff in Hz.
class LowPass {
 public:
  LowPass(double cutoff, int rate) : a_(static_cast<float>(1.0 - std::exp(-kTwoPi * cutoff / rate))) {}
  float operator()(float x) { return y_ += a_ * (x - y_); }

 private:
  float a_;
  float y_ = 0.0f;
};

// Two-pole resonant band-pass (constant peak gain); centre and width in Hz, centre settable per sample.
class BandPass {
 public:
  BandPass(double centre, double width, int rate) : rate_(rate), r_(std::exp(-kTwoPi * width / 2.0 / rate)) { tune(centre); }
  void tune(double centre) {
    c1_ = 2.0 * r_ * std::cos(kTwoPi * centre / rate_);
    c2_ = -r_ * r_;
  }
  float operator()(float x) {
    const double y = (1.0 - r_) * x + c1_ * y1_ + c2_ * y2_;
    y2_ = y1_;
    y1_ = y;
    return static_cast<float>(y);
  }

 private:
  int rate_;
  double r_, c1_ = 0.0, c2_ = 0.0, y1_ = 0.0, y2_ = 0.0;
};

// Takes out the loop's average, which a train of decaying sines leaves, so no offset builds up.
inline void remove_offset(std::vector<float>& x) {
  double sum = 0.0;
  for (float s : x) sum += s;
  const auto mean = static_cast<float>(x.empty() ? 0.0 : sum / static_cast<double>(x.size()));
  for (float& s : x) s -= mean;
}

// Makes `x` (loop length plus `fade` samples) loop without a seam: its extra tail is crossfaded
// into its start with equal-power weights, as suits noise-like sound.
inline std::vector<float> close_loop(std::vector<float> x, std::size_t fade) {
  if (x.size() <= fade * 2) return x;
  const std::size_t len = x.size() - fade;
  for (std::size_t i = 0; i < fade; ++i) {
    const double w = static_cast<double>(i) / static_cast<double>(fade);
    x[i] = static_cast<float>(x[i] * std::sin(w * kTwoPi / 4.0) + x[len + i] * std::cos(w * kTwoPi / 4.0));
  }
  x.resize(len);
  remove_offset(x);
  return x;
}

// Scales so the loudest sample is `peak`.
inline void normalize(std::vector<float>& x, float peak) {
  float m = 0.0f;
  for (float s : x) m = std::max(m, std::fabs(s));
  if (m > 0.0f)
    for (float& s : x) s *= peak / m;
}

}  // namespace engine::synth
