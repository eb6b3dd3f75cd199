// The packages the game's scenes use, registered with the engine before any scene loads. From here
// because the game's objects are always linked whole, while a package's library keeps only what is
// called from it.
#include "driving/Driving.h"

namespace game {
namespace {
[[maybe_unused]] const bool packages_registered = (driving::register_package(), true);
}  // namespace
}  // namespace game
