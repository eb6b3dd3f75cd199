// ControlScheme: keeps the player's on-screen control scheme between runs and shows which is chosen.
#pragma once
#include <glm/vec4.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

// At scene start it puts the saved scheme into the driving package's setting (a store that never
// saved one leaves the setting as it is); whenever the setting changes it saves it. Button k of
// `buttons` is the settings button of scheme k: the chosen one is drawn in `selected`.
class ControlScheme : public engine::Component {
 public:
  static void describe(engine::Describe<ControlScheme>& d);

  engine::Array<engine::ObjRef> buttons;
  glm::vec4 selected{0.95f, 0.6f, 0.1f, 1.0f};
  int scheme = 0;  // the scheme as last seen

  void start() override;
  void update() override;

 private:
  void mark();
  std::vector<glm::vec4> own_;  // each button's own colour
  bool marked_ = false;
};
