// The software mixer: pitch resamples, gain changes and stops glide without a click, a hold keeps
// every voice where it is, one-shots end and the master gain scales the sum.
#include "engine/audio/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Renders short sine clips through the mixer without a device and judges the samples by three
// measures: zero crossings for pitch, the largest step between neighbours for clicks, and the peak
// for loudness. Each render carries on where the previous one ended, so a result that is thrown
// away still moves the voices forward.
constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

engine::ClipPtr sine(double hz, double seconds) {
  std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(0.5 * std::sin(kTwoPi * hz * static_cast<double>(i) / kRate));
  return engine::make_clip(s);
}

std::vector<float> render(engine::Mixer& m, double seconds) {
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
  m.render(out.data(), static_cast<int>(out.size()), 1);
  return out;
}

// A sine changes sign twice per cycle, hence the halving: 220 Hz over 0.5 s gives about 220
// changes, so 110 cycles, so 220 per second.
double crossings_per_second(const std::vector<float>& x) {
  int n = 0;
  for (std::size_t i = 1; i < x.size(); ++i) n += (x[i - 1] < 0.0f) != (x[i] < 0.0f);
  return n / 2.0 / (static_cast<double>(x.size()) / kRate);
}

float largest_step(const std::vector<float>& x) {
  float m = 0.0f;
  for (std::size_t i = 1; i < x.size(); ++i) m = std::max(m, std::fabs(x[i] - x[i - 1]));
  return m;
}

float peak(const std::vector<float>& x, std::size_t from = 0) {
  float m = 0.0f;
  for (std::size_t i = from; i < x.size(); ++i) m = std::max(m, std::fabs(x[i]));
  return m;
}

TEST(MixerTest, PitchPlaysTheClipFasterOrSlower) {
  for (const float pitch : {0.5f, 1.0f, 2.0f, 3.3f}) {
    engine::Mixer m(kRate);
    m.start(sine(220.0, 1.0), true, 1.0f, pitch);
    EXPECT_NEAR(crossings_per_second(render(m, 0.5)), 220.0 * pitch, 220.0 * pitch * 0.02) << "pitch " << pitch;
  }
}

TEST(MixerTest, GainChangesAndStopsGlideWithoutAClick) {
  engine::Mixer m(kRate);
  const auto v = m.start(sine(100.0, 1.0), true, 1.0f, 1.0f);
  render(m, 0.1);
  // A 100 Hz sine at 0.5 moves at most 0.0072 a sample; a cut from full to nothing would jump far more.
  const float smooth = 0.5f * static_cast<float>(kTwoPi * 100.0 / kRate) * 1.1f;
  m.set(v, 0.0f, 1.0f);
  const auto down = render(m, 0.2);
  EXPECT_LE(largest_step(down), smooth);
  // Only the second half, from 0.1 s on, has to be quiet, as the first half holds the glide down.
  EXPECT_LT(peak(down, down.size() / 2), 0.001f);
  m.set(v, 1.0f, 1.0f);
  // Brings the voice back to full gain, so that the stop has a sounding voice to fade.
  render(m, 0.2);
  m.stop(v);
  const auto stopped = render(m, 0.2);
  EXPECT_LE(largest_step(stopped), smooth);
  EXPECT_TRUE(m.finished(v));
  EXPECT_EQ(peak(render(m, 0.05)), 0.0f);
}

TEST(MixerTest, AHoldKeepsEveryVoiceWhereItIs) {
  engine::Mixer held(kRate), straight(kRate);
  held.start(sine(330.0, 1.0), false, 1.0f, 1.0f);
  straight.start(sine(330.0, 1.0), false, 1.0f, 1.0f);
  const auto a = render(held, 0.1);
  held.set_hold(true);
  EXPECT_EQ(peak(render(held, 0.3)), 0.0f);
  held.set_hold(false);
  const auto b = render(held, 0.1);
  const auto reference = render(straight, 0.2);
  // The first 0.1 s is 4410 samples, so b[0] has to equal reference[4410]: the 0.3 s of hold used
  // up none of the clip.
  for (std::size_t i = 0; i < b.size(); ++i) ASSERT_FLOAT_EQ(b[i], reference[a.size() + i]) << "sample " << i;
}

TEST(MixerTest, AOneShotEndsAndTheMasterGainScalesTheSum) {
  engine::Mixer m(kRate);
  const auto shot = m.start(sine(200.0, 0.1), false, 1.0f, 1.0f);
  const auto loop = m.start(sine(200.0, 0.1), true, 1.0f, 1.0f);
  // Longer than the 0.1 s clips, so the one-shot has run out while the loop has started over.
  render(m, 0.15);
  EXPECT_TRUE(m.finished(shot));
  EXPECT_FALSE(m.finished(loop));
  const float full = peak(render(m, 0.1));
  m.set_master(0.25f);
  // Thrown away, so that any glide to the new master gain falls outside the block measured next.
  render(m, 0.1);
  EXPECT_NEAR(peak(render(m, 0.1)), full * 0.25f, 0.01f);
}

TEST(MixerTest, AVoiceWithoutItsClipWaitsSilentlyUntilGivenIt) {
  engine::Mixer m(kRate);
  const auto v = m.start(nullptr, true, 1.0f, 1.0f);
  EXPECT_EQ(peak(render(m, 0.1)), 0.0f);
  // Silence here means waiting, not the end: the voice has to stay alive for attach to reach it.
  EXPECT_FALSE(m.finished(v));
  m.attach(v, sine(200.0, 0.5));
  EXPECT_GT(peak(render(m, 0.1)), 0.4f);
}

}  // namespace
