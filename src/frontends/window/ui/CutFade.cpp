// CutFade: eases the game's cuts to black in and out as they are drawn, over unscaled time.
#include "frontends/window/ui/CutFade.h"

#include <algorithm>

#include "engine/ui/Widgets.h"
#include "frontends/window/ui/UiLayout.h"

namespace window {

namespace {

float ease(double t) {
  const float u = static_cast<float>(std::clamp(t / CutFade::kSeconds, 0.0, 1.0));
  return u * u * (3.0f - 2.0f * u);
}

bool is_cut(const UiItem& it, int width, int height) {
  if (!it.image || it.button || it.drive || it.slider || it.text || !it.image->texture.empty()) return false;
  const glm::vec4 c = it.image->color;
  if (c.r != 0.0f || c.g != 0.0f || c.b != 0.0f || c.a < 1.0f) return false;
  if (it.image->filled && it.image->fill() < 1.0f) return false;
  const glm::vec4 r = it.rect;
  return r.x <= 0.5f && r.y <= 0.5f && r.x + r.z >= static_cast<float>(width) - 0.5f &&
         r.y + r.w >= static_cast<float>(height) - 0.5f;
}

}  // namespace

float cut_in_alpha(double t) { return ease(t); }

float cut_out_alpha(double t, float from) { return from * (1.0f - ease(t)); }

void CutFade::apply(std::vector<UiItem>& items, const void* scene, int width, int height, double now) {
  int k = -1;
  for (std::size_t i = items.size(); i-- > 0;)
    if (is_cut(items[i], width, height)) {
      k = static_cast<int>(i);
      break;
    }
  if (scene != scene_) {
    // Nothing of the last scene to fade from or to.
    scene_ = scene;
    cut_ = k >= 0 ? items[static_cast<std::size_t>(k)].id : 0;
    on_at_ = now - kSeconds;
    in_from_ = 0.0f;
    off_at_ = -1e9;
    last_alpha_ = k >= 0 ? 1.0f : 0.0f;
  }
  if (k >= 0) {
    UiItem& it = items[static_cast<std::size_t>(k)];
    if (it.id != cut_) {
      cut_ = it.id;
      // Back on while its veil still clears: on from the veil's darkness, not from clear.
      in_from_ = cut_out_alpha(now - off_at_, last_alpha_);
      on_at_ = now;
    }
    it.alpha = in_from_ + (1.0f - in_from_) * cut_in_alpha(now - on_at_);
    last_alpha_ = it.alpha;
    veil_ = 0.0f;
    return;
  }
  if (cut_ != 0) {
    cut_ = 0;
    off_at_ = now;
  }
  veil_ = cut_out_alpha(now - off_at_, last_alpha_);
}

}  // namespace window
