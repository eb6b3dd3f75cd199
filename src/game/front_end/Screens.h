// What the menu screens share: the never-sleep time-out and the standard banner set.
#pragma once
#include "engine/Engine.h"

namespace game {

// The platform's screen time-out value that keeps the screen on.
inline constexpr int kNeverSleep = -1;

// Hide all banners, then show the top-left and the top-right banner.
inline void show_standard_banners() {
  auto& ads = engine::eng().adverts();
  ads.hide_banners();
  ads.show_top_left();
  ads.show_top_right();
}

}  // namespace game
