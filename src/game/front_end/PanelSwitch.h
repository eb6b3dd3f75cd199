// PanelSwitch: lets a menu button open or close a panel (settings, exit, the garage's messages).
#pragma once
#include "engine/scene/Component.h"

namespace engine {
template <class C>
class Describe;
}

// Sits on the panel itself; buttons bind to its Show and Hide, which work while the panel is off.
class PanelSwitch : public engine::Component {
 public:
  static void describe(engine::Describe<PanelSwitch>& d);
  void Show();
  void Hide();
};
