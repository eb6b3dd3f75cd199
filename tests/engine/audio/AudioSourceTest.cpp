// Audio sources: every call counts, but only a live source reaches the speakers.
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include "../EngineFixture.h"

namespace {

// Checks that a source's own play count and the plays reaching the backend part ways once its
// parent is inactive, using a backend that only counts.
struct CountingBackend : engine::AudioBackend {
  int plays = 0;
  void play(engine::AudioSource&) override { ++plays; }
};

class AudioSourceTest : public EngineTest {};

TEST_F(AudioSourceTest, ASourceUnderASwitchedOffParentCountsButStaysSilent) {
  auto backend = std::make_unique<CountingBackend>();
  // Taken before the move below empties the pointer, so the count can still be read.
  CountingBackend& heard = *backend;
  eng().set_audio(std::move(backend));
  auto& holder = scene().create_object("manage_Sound");
  auto& crash = add<engine::AudioSource>(scene().create_object("crash0", &holder));
  crash.play();
  holder.set_active(false);
  crash.play();
  EXPECT_EQ(crash.played, 2);
  EXPECT_EQ(heard.plays, 1);
}

}  // namespace
