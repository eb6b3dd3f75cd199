// The mixed sound of a real level, rendered offline through the game's own mixer: the bus is heard
// at idle and louder at full throttle, in both modes, over the bed of its place.
// BUSLINE_CAPTURE_DIR=folder also writes WAVs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../engine/EngineFixture.h"
#include "driving/Driving.h"
#include "engine/audio/MixerBackend.h"
#include "engine/scene/Scene.h"
#include "game/front_end/LevelSelection.h"
#include "game/front_end/LevelSelection1.h"
#include "game/front_end/Mainmenu.h"

namespace {

constexpr int kRate = 44100;

void write_wav(const std::string& path, const std::vector<float>& mono) {
  std::ofstream f(path, std::ios::binary);
  auto put = [&f](std::uint32_t v, int bytes) { f.write(reinterpret_cast<const char*>(&v), bytes); };
  const auto data = static_cast<std::uint32_t>(mono.size() * 2);
  f.write("RIFF", 4);
  put(36 + data, 4);
  f.write("WAVEfmt ", 8);
  put(16, 4), put(1, 2), put(1, 2), put(kRate, 4), put(kRate * 2, 4), put(2, 2), put(16, 2);
  f.write("data", 4);
  put(data, 4);
  for (float s : mono) put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))), 2);
}

class MixCaptureTest : public EngineTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::filesystem::path data_dir() const override { return BUSLINE_DATA_DIR; }
  void SetUp() override {
    EngineTest::SetUp();
    driving::DriveInput::keyboard = {};
    auto backend = std::make_unique<engine::MixerBackend>(kRate, false);
    mix_ = backend.get();
    eng().set_audio(std::move(backend));
  }
  void TearDown() override {
    driving::DriveInput::keyboard = {};
    EngineTest::TearDown();
  }

  // Runs `seconds` of frames with the sound rendered after each, as the device would pull it.
  void run(double seconds) {
    const int per_frame = kRate / 60;
    for (int f = 0; f < static_cast<int>(seconds * 60.0); ++f) {
      frames(1);
      const std::size_t at = heard_.size();
      heard_.resize(at + static_cast<std::size_t>(per_frame));
      mix_->mixer().render(heard_.data() + at, per_frame, 1);
    }
  }
  // Loudness of the last `seconds` heard.
  double rms(double seconds) const {
    const auto n = std::min(heard_.size(), static_cast<std::size_t>(seconds * kRate));
    double sum = 0.0;
    for (std::size_t i = heard_.size() - n; i < heard_.size(); ++i) sum += static_cast<double>(heard_[i]) * heard_[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
  }

  engine::MixerBackend* mix_ = nullptr;
  std::vector<float> heard_;
};

TEST_P(MixCaptureTest, TheBusIsHeardAtIdleAndLouderAtFullThrottle) {
  eng().load_now(GetParam());
  run(5.0);  // the loading panel's wait, the level built, the bus on its wheels
  const double idle = rms(1.5);
  driving::DriveInput::keyboard.throttle = 1.0f;
  run(4.0);
  const double full = rms(1.5);
  driving::DriveInput::keyboard = {0.0f, 1.0f, 0.0f};
  run(4.0);
  if (const char* dir = std::getenv("BUSLINE_CAPTURE_DIR")) write_wav(std::string(dir) + "/" + GetParam() + ".wav", heard_);
  std::printf("%s: RMS idle %.4f, full throttle %.4f\n", GetParam(), idle, full);
  EXPECT_GT(idle, 0.01);
  EXPECT_GT(full, idle * 1.6);
}

INSTANTIATE_TEST_SUITE_P(BothModes, MixCaptureTest, ::testing::Values("Gameplay", "Gameplay_Pick_Drop"));

class AmbientBedTest : public MixCaptureTest {};

TEST_F(AmbientBedTest, EachPlaceHasItsOwnBed) {
  const struct {
    const char* scene;
    int level;
    const char* sky;
    const char* bed;
  } places[] = {{"Gameplay", 0, "SkyDay", "amb_city"},
                {"Gameplay_Pick_Drop", 0, "SkyDay", "amb_city"},
                {"Gameplay_Pick_Drop", 3, "SkyDesert", "amb_desert"},
                {"Gameplay_Pick_Drop", 7, "SkySnow", "amb_snow"}};
  Mainmenu::camfar = 2;  // the tiers that dress the levels with their weather
  for (const auto& p : places) {
    SCOPED_TRACE(std::string(p.scene) + " level " + std::to_string(p.level));
    LevelSelection1::LevelNo = LevelSelection::LevelNo = p.level;
    eng().load_now(p.scene);
    run(4.0);
    EXPECT_EQ(scene().sky, p.sky);
    const engine::GameObject* bed = scene().find_path("/Sounds/Ambience");
    ASSERT_TRUE(bed);
    const auto* source = bed->get<engine::AudioSource>();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->clip, p.bed);
    EXPECT_TRUE(source->is_playing());
  }
}

}  // namespace
