// The synthesized clips: every name gives sound within full scale, and every loop joins its end to
// its start no harder than the sound itself moves, so a loop never clicks.
#include "engine/audio/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(SoundSynthTest, EveryKnownClipIsSoundWithinFullScale) {
  for (const std::string& name : engine::known_clips()) {
    const auto clip = engine::synthesize(name, 22050);
    ASSERT_FALSE(clip.empty()) << name;
    float peak = 0.0f;
    for (float s : clip) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f) << name;
    EXPECT_LE(peak, 1.0f) << name;
  }
}

// The driving package and the game add their clips by name: each name they add is made by its own
// maker, not the beep that an unknown name gets, and the menu's click comes first in the making.
TEST(SoundSynthTest, AddedClipsAreTheirOwnAndUnknownNamesBeep) {
  const std::vector<std::string> names = engine::known_clips();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names.front(), "click");
  EXPECT_EQ(names.back(), "beep");
  const auto beep = engine::synthesize("no such clip", 22050);
  EXPECT_EQ(beep, engine::synthesize("beep", 22050));
  for (std::size_t i = 0; i + 1 < names.size(); ++i) EXPECT_NE(engine::synthesize(names[i], 22050), beep) << names[i];
  for (const char* name : {"engine_idle", "horn", "squeal", "door", "crash0", "music0", "amb_snow"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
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
