// Bottom_Banner: a marker on a banner's place in a menu; switching it shows or hides no banner.
#pragma once
#include "engine/scene/Component.h"

namespace engine {
template <class C>
class Describe;
}

class Bottom_Banner : public engine::Component {
 public:
  static void describe(engine::Describe<Bottom_Banner>& d);
  void on_enable() override;
  void on_disable() override;
};
