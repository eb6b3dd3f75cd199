// The window front end's platform services: links open in the system browser, quitting ends the loop,
// quality presets reach the renderer, and advert calls show where the banners would be.
#pragma once
#include <string>

#include "engine/services/Services.h"

namespace window {

class WindowPlatform : public engine::Platform {
 public:
  // Presets 0 (cheapest) to 2; other levels are clamped, as engines do.
  void set_quality_level(int level) override;
  void quit() override;

 protected:
  // Runs xdg-open with the address as its one argument: no shell ever sees it.
  void launch_url(const std::string& url) override;
};

// Records the calls like the headless adverts; banners are drawn as placeholders by the UI, and an
// interstitial, which would cover the game, is only logged.
class WindowAdverts : public engine::Adverts {
 public:
  void show_interstitial() override;
};

}  // namespace window
