// libFuzzer target: scene files, mutated as JSON (see SceneFuzz.h), loaded as the running scene and
// played for 300 engine frames (physics and its contact events, components, sequences, spawns and
// scene changes). A load error is what bad data should get; an abort, a hang or a sanitizer report
// is a find, as is memory past libFuzzer's limit.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "SceneFuzz.h"
#include "engine/Engine.h"
#include "engine/data/ClassRegistry.h"
#include "engine/data/LoadContext.h"

namespace {
constexpr int kFrames = 300;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  return scene_fuzz::custom_mutate(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scene_fuzz::Setup& s = scene_fuzz::setup();
  static const auto eng = [&] {
    engine::EngineConfig cfg;
    cfg.data_dir = s.data;
    return std::make_unique<engine::Engine>(cfg);
  }();
  scene_fuzz::write_input(data, size);
  // Each input as a fresh start of the program: the game-state statics at 0.
  engine::ClassRegistry::instance().reset_statics();
  try {
    eng->load_now("Fuzz");
  } catch (const engine::LoadError&) {
    return 0;
  }
  for (int i = 0; i < kFrames; ++i) eng->step(1.0 / 60.0);
  return 0;
}
