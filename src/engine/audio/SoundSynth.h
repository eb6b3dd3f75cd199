// The game's sounds, made in code by name: crashes, the door, the horn, clicks, the engine hum, three
// looping menu tunes, the bus's driving sounds and the ambient beds. An unknown name gives a short beep.
#pragma once
#include <string_view>
#include <vector>

namespace engine {

// Mono samples in -1..1 at `rate` per second. Loopable clips ("engine", "music0".."music2",
// "engine_idle", "engine_load", "squeal", "reverse_beep", "indicator", "amb_*") end where they
// begin, so a loop has no click. Safe to call from any thread.
std::vector<float> synthesize(std::string_view name, int rate);

// The engine speeds at which the diesel loops are made: "engine_idle" and "engine_load" at the low
// one, "engine_idle_high" and "engine_load_high" at the high one. Pitch = engine rpm / this.
inline constexpr double kEngineLowRpm = 650.0, kEngineHighRpm = 1500.0;

// The names that have their own sound (everything else beeps), in the order a run first needs them.
extern const std::string_view kKnownClips[];
extern const int kKnownClipCount;

}  // namespace engine
