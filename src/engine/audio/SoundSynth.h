// Clips made in code by name. The packages above the engine and the game add their own sounds; the
// engine knows none of them and makes a short beep for a name no one has added.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Makes the clip `name` (one of the names it was added with): mono samples in -1..1 at `rate`
// per second. Loopable clips end where they begin, so a loop has no click. Must be safe to call
// from any thread.
using SoundMaker = std::vector<float> (*)(std::string_view name, int rate);

// Adds clips by name (a name added twice keeps its first maker). `need` orders the making in the
// background, lowest first and the names of one call in their order, so that what a run needs
// first is ready first. Call it before the first clip is made: from a static initialiser or a
// package's registration. Returns true, for use in a static initialiser.
bool add_sounds(int need, std::vector<std::string_view> names, SoundMaker make);

// The clip by name, kept within -1..1; an unknown name gives a short beep. Safe from any thread.
std::vector<float> synthesize(std::string_view name, int rate);

// Every added name in the order a run first needs them, then "beep".
std::vector<std::string> known_clips();

}  // namespace engine
