// The stand-in for a sound device still opening: what plays meanwhile is what the device plays once
// it is open, and what stopped, ended with its object or was never started is not.
#include "frontends/window/audio/LateAudio.h"

#include <gtest/gtest.h>

#include "../../engine/EngineFixture.h"
#include "engine/audio/MixerBackend.h"

namespace {

class LateAudioTest : public EngineTest {
 protected:
  engine::AudioSource& source(const char* name, bool loop = true) {
    auto& s = add<engine::AudioSource>(scene().create_object(name));
    s.clip = "engine_idle";
    s.loop = loop;
    return s;
  }
};

TEST_F(LateAudioTest, WhatPlaysWhileTheDeviceOpensIsHandedOverToIt) {
  bool may_open = false;
  auto owned = std::make_unique<window::LateAudio>([&] {
    EXPECT_TRUE(may_open) << "opened before start()";
    return std::make_unique<engine::MixerBackend>(22050, false);
  });
  window::LateAudio& late = *owned;
  eng().set_audio(std::move(owned));
  auto& music = source("Music");
  auto& paused = source("Paused");
  auto& stopped = source("Stopped");
  auto& replayed = source("Replayed", false);
  auto* gone = &scene().create_object("Gone");
  auto& in_gone = add<engine::AudioSource>(*gone);
  in_gone.clip = "engine_idle";
  frames(1);
  music.play();
  paused.play();
  paused.pause();
  stopped.play();
  stopped.stop();
  replayed.play();
  replayed.play();  // begun again
  in_gone.play();
  scene().destroy(*gone);
  frames(1);
  EXPECT_TRUE(music.is_playing());
  EXPECT_FALSE(paused.is_playing());
  EXPECT_FALSE(stopped.is_playing());
  EXPECT_EQ(late.take(), nullptr) << "nothing to take before the device was asked for";

  may_open = true;
  late.start();
  std::unique_ptr<engine::AudioBackend> opened = late.take(true);
  ASSERT_NE(opened, nullptr);
  auto* mixer = dynamic_cast<engine::MixerBackend*>(opened.get());
  ASSERT_NE(mixer, nullptr);
  eng().set_audio(std::move(opened));  // the stand-in goes
  EXPECT_TRUE(music.is_playing());
  EXPECT_TRUE(replayed.is_playing());
  EXPECT_FALSE(paused.is_playing());
  EXPECT_FALSE(stopped.is_playing());
  paused.play();  // the device knows it: it plays again from the start
  EXPECT_TRUE(paused.is_playing());
}

}  // namespace
