// ScrollUV: slides its object's main texture with the game clock (water, rivers).
#pragma once
#include "engine/scene/Component.h"

namespace engine {
template <class C>
class Describe;
}

class ScrollUV : public engine::Component {
 public:
  static void describe(engine::Describe<ScrollUV>& d);

  float scrollSpeed_X = 0.5f;  // offset per second of game time along the texture's first axis
  float scrollSpeed_Y = 0.5f;

  void update() override;
};
