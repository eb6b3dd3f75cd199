// Splash: the first scene of the build; hands over to the main menu in its first frame.
#pragma once
#include "engine/scene/Component.h"

namespace engine {
template <class C>
class Describe;
}

class Splash : public engine::Component {
 public:
  static void describe(engine::Describe<Splash>& d);
  void start() override;
};
