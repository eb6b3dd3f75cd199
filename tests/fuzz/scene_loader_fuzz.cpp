// libFuzzer target: scene files, mutated as JSON (see SceneFuzz.h), either load or are refused
// with a load error; anything else (an abort, a sanitizer report) is a find.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "SceneFuzz.h"
#include "engine/Engine.h"
#include "engine/data/SceneLoader.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  return scene_fuzz::custom_mutate(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scene_fuzz::Setup& s = scene_fuzz::setup();
  static const auto engine = std::make_unique<engine::Engine>(engine::EngineConfig{});
  scene_fuzz::write_input(data, size);
  try {
    auto scene = engine::SceneLoader::load(s.data, "Fuzz", 0);
  } catch (const engine::LoadError&) {
    // refused with file, line and problem: what hostile data should get
  }
  return 0;
}
