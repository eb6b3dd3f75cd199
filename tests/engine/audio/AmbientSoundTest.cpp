// The ambient bed follows the sky: each listed sky has its bed, any other the default, and only a
// change of bed restarts the source.
#include "engine/audio/AmbientSound.h"

#include <gtest/gtest.h>

#include "../EngineFixture.h"
#include "engine/audio/AudioSource.h"

namespace {

class AmbientSoundTest : public EngineTest {};

TEST_F(AmbientSoundTest, TheBedFollowsTheSky) {
  auto& o = scene().create_object("Ambience");
  auto& source = add<engine::AudioSource>(o);
  source.clip = "amb_city";
  source.play_on_awake = true;
  source.loop = true;
  auto& bed = add<engine::AmbientSound>(o);
  bed.bed = "amb_city";
  bed.skies.items() = {"SkyDesert", "SkySnow"};
  bed.beds.items() = {"amb_desert", "amb_snow"};
  const struct {
    const char* sky;
    const char* clip;
    int plays;  // in all, so far
  } steps[] = {{"SkyDay", "amb_city", 0}, {"SkyDesert", "amb_desert", 1}, {"SkyDesert", "amb_desert", 1},
               {"SkySnow", "amb_snow", 2}, {"SkyNight", "amb_city", 3}};
  for (const auto& s : steps) {
    scene().sky = s.sky;
    frames(2);
    EXPECT_EQ(source.clip, s.clip) << s.sky;
    EXPECT_EQ(source.played, s.plays) << s.sky;
    EXPECT_TRUE(source.loop);
  }
}

}  // namespace
