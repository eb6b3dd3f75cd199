// ScrollTextures: slides its object's main texture sideways at a speed of its own (billboards, belts).
#pragma once
#include "engine/render/Render.h"
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

class ScrollTextures : public engine::Component {
 public:
  static void describe(engine::Describe<ScrollTextures>& d);

  float scrollSpeed = 0.0f;  // the offset gains a tenth of it per second of game time
  float offset = 0.0f;       // grows without bound for the life of the object
  engine::CompRef<engine::Renderer> mesh;  // this object's own renderer, found at start

  void start() override;
  void update() override;
};
