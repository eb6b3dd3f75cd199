// Top_Banners: a marker on a banner's place in a menu; switching it shows or hides no banner.
#pragma once
#include "engine/scene/Component.h"

namespace engine {
template <class C>
class Describe;
}

class Top_Banners : public engine::Component {
 public:
  static void describe(engine::Describe<Top_Banners>& d);
  void on_enable() override;
  void on_disable() override;
};
