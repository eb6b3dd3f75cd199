// StreetWalkers: puts people on the pavements of the level's streets.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

// Sits in what the game spawns as a level's traffic, so people walk only where the game gives it
// traffic. When it starts it puts `middle` people per 100 m of street on the pavements at the
// middle quality preset, `high` at the high one (at most `most`), none below: copies of the
// `people` (each a figure with its Walker) in turn, spread along the live streets, clear of the bus
// and of what stands on the pavement. The same level always gets the same people.
class StreetWalkers : public engine::Component {
 public:
  static void describe(engine::Describe<StreetWalkers>& d);
  engine::Array<engine::TemplateRef> people;
  float middle = 1.5f;
  float high = 3.0f;
  int most = 40;
  float keep_clear = 12.0f;  // m from the bus within which nobody starts

  void start() override;
};
