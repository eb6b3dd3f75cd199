// Audio sources on the mixer: play never waits for a clip being made, and what is heard follows the
// source's volume and pitch and the listener's volume and pause.
#include "engine/audio/MixerBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../EngineFixture.h"

namespace {

constexpr int kRate = 22050;

class MixerBackendTest : public EngineTest {
 protected:
  engine::MixerBackend& use(bool worker) {
    auto b = std::make_unique<engine::MixerBackend>(kRate, worker);
    backend_ = b.get();
    eng().set_audio(std::move(b));
    return *backend_;
  }
  engine::AudioSource& source(const char* clip, bool loop) {
    auto& s = add<engine::AudioSource>(scene().create_object(clip));
    s.clip = clip;
    s.loop = loop;
    return s;
  }
  // One frame, then what the device would pull meanwhile.
  double heard(double seconds = 0.1) {
    frames(1);
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
    backend_->mixer().render(out.data(), static_cast<int>(out.size()), 1);
    double sum = 0.0;
    for (float s : out) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(out.size()));
  }
  engine::MixerBackend* backend_ = nullptr;
};

TEST_F(MixerBackendTest, PlayDoesNotWaitForAClipStillBeingMade) {
  auto& b = use(true);
  auto& s = source("no such clip", true);  // made last by the worker, so surely not made yet
  frames(1);
  s.play();
  EXPECT_TRUE(s.is_playing());
  b.clips().wait_idle();
  heard();  // the frame after the clip is made attaches it
  EXPECT_GT(heard(), 0.01);
}

TEST_F(MixerBackendTest, WhatIsHeardFollowsTheSourceAndTheListener) {
  use(false);
  auto& s = source("engine_idle", true);
  frames(1);
  s.play();
  const double full = heard(0.5);
  ASSERT_GT(full, 0.05);
  s.volume = 0.5f;
  heard();
  EXPECT_NEAR(heard(0.5), full * 0.5, full * 0.08);
  s.volume = 1.0f;
  eng().listener.volume = 0.25f;
  heard();
  EXPECT_NEAR(heard(0.5), full * 0.25, full * 0.08);
  eng().listener.paused = true;
  EXPECT_EQ(heard(), 0.0);
  eng().listener.paused = false;
  s.pause();
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(heard(), 0.0);
  s.play();
  s.stop();
  EXPECT_FALSE(s.is_playing());
  heard();
  EXPECT_EQ(heard(), 0.0);
}

TEST_F(MixerBackendTest, AOneShotStopsPlayingAtItsEnd) {
  use(false);
  auto& s = source("click", false);
  frames(1);
  s.play();
  EXPECT_TRUE(s.is_playing());
  heard(0.2);
  heard();
  EXPECT_FALSE(s.is_playing());
}

}  // namespace
