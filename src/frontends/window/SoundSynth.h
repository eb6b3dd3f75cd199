// The game's sounds, made in code by name: crashes, the door, the horn, clicks, the engine hum and
// three looping menu tunes. An unknown name gives a short beep.
#pragma once
#include <string_view>
#include <vector>

namespace window {

// Mono samples in -1..1 at `rate` per second. Loopable clips ("engine", "music0".."music2") end
// where they begin, so a loop has no click.
std::vector<float> synthesize(std::string_view name, int rate);

// The names that have their own sound (everything else beeps).
extern const std::string_view kKnownClips[];
extern const int kKnownClipCount;

}  // namespace window
