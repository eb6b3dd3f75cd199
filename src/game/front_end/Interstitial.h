// Interstitial: restores the game time scale when its scene starts.
#pragma once
#include "engine/scene/Component.h"

namespace engine {
template <class C>
class Describe;
}

class Interstitial : public engine::Component {
 public:
  static void describe(engine::Describe<Interstitial>& d);
  void start() override;
  void on_enable() override;
};
