// What the screens share: the never-sleep time-out, the standard banner set and the full advert set.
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

// The gameplay controllers' adverts after a fail, a pause or a completion: the standard set, the
// bottom-left rectangle banner, then an interstitial.
inline void show_full_advert_set() {
  show_standard_banners();
  engine::eng().adverts().show_rectangle();
  engine::eng().adverts().show_interstitial();
}

}  // namespace game
