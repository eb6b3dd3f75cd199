// Mainmenu: the screen component that owns the static `camfar` of the game state.
#pragma once
#include "engine/scene/Component.h"

namespace engine {
template <class C>
class Describe;
}

class Mainmenu : public engine::Component {
 public:
  static void describe(engine::Describe<Mainmenu>& d);

  // Game state carried across scenes for one run of the program; starts at 0, never saved.
  static int camfar;
};
