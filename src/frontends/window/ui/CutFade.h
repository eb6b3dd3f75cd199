// CutFade: eases the game's cuts to black in and out as they are drawn, over unscaled time.
#pragma once
#include <vector>

#include "engine/scene/Refs.h"

namespace window {

struct UiItem;

// How opaque a cut is drawn `t` seconds after it came on: 0 at once, 1 after CutFade::kSeconds.
float cut_in_alpha(double t);
// How opaque the veil it leaves is `t` seconds after it went off, having last been drawn at `from`.
float cut_out_alpha(double t, float from);

// A cut is a plain black panel over the whole window. The game switches it at once; only its
// drawing is eased, so a cut that comes on blends over the view and one that goes off leaves a
// black veil that clears within kSeconds. A cut already on when a scene starts is drawn whole.
class CutFade {
 public:
  static constexpr double kSeconds = 0.25;

  // On each new layout: sets the cut's item alpha and works out the veil.
  void apply(std::vector<UiItem>& items, const void* scene, int width, int height, double now);
  // The black veil's alpha to draw over everything, 0 for none.
  float veil() const { return veil_; }

 private:
  const void* scene_ = nullptr;
  engine::ObjectId cut_ = 0;
  double on_at_ = 0.0;
  float in_from_ = 0.0f;  // the alpha it came on from
  double off_at_ = -1e9;
  float last_alpha_ = 0.0f;
  float veil_ = 0.0f;
};

}  // namespace window
