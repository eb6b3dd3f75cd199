// The synthesized clips: every name gives sound within full scale, and every loop joins its end to
// its start no harder than the sound itself moves, so a loop never clicks.
#include "engine/audio/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

TEST(SoundSynthTest, EveryKnownClipIsSoundWithinFullScale) {
  for (int i = 0; i < engine::kKnownClipCount; ++i) {
    const auto clip = engine::synthesize(engine::kKnownClips[i], 22050);
    ASSERT_FALSE(clip.empty()) << engine::kKnownClips[i];
    float peak = 0.0f;
    for (float s : clip) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f) << engine::kKnownClips[i];
    EXPECT_LE(peak, 1.0f) << engine::kKnownClips[i];
  }
}

TEST(SoundSynthTest, LoopsJoinWithoutAClick) {
  for (const char* name : {"engine", "engine_idle", "engine_load", "engine_idle_high", "engine_load_high", "squeal", "reverse_beep", "amb_city", "amb_desert", "amb_snow",
                           "amb_night", "music0", "music1", "music2"}) {
    const auto clip = engine::synthesize(name, 44100);
    ASSERT_GT(clip.size(), 100u) << name;
    std::vector<float> steps;
    for (std::size_t i = 1; i < clip.size(); ++i) steps.push_back(std::fabs(clip[i] - clip[i - 1]));
    std::sort(steps.begin(), steps.end());
    const float usual = steps[steps.size() * 999 / 1000];  // all but the sharpest thousandth
    EXPECT_LE(std::fabs(clip.front() - clip.back()), std::max(usual, 1e-3f)) << name;
  }
}

}  // namespace
