// TierTraffic: a traffic car placed with a level's own props, kept off the low device tier.
#pragma once
#include "engine/scene/Component.h"

namespace engine {
template <class C>
class Describe;
}

// The level's controller spawns its traffic only on the middle and high tiers; cars that come
// with a level's props instead carry this, so the low tier has no traffic at all.
class TierTraffic : public engine::Component {
 public:
  static void describe(engine::Describe<TierTraffic>& d);
  void start() override;
};
