// UI layout on the scaled reference canvas, and pointer hit tests.
#include "frontends/window/ui/UiLayout.h"

#include <algorithm>

#include "driving/Driving.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widgets.h"

namespace window {

namespace {
// Null for a disabled component as well as a missing one, so a disabled image or button neither
// draws nor catches the pointer.
template <class T>
T* enabled(const engine::GameObject& o) {
  T* c = o.get<T>();
  return c && c->enabled() ? c : nullptr;
}
}  // namespace

// The anchor is a fraction of the parent; offset and size are in reference pixels. In a 1280x720
// parent at scale 1, anchor (1, 0), offset (-50, 40) and size 80x40 put the centre at (1230, 40)
// and the top left at (1190, 20).
glm::vec4 place(glm::vec4 parent, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size, bool stretch, float scale) {
  if (stretch) return parent;
  const glm::vec2 centre = glm::vec2(parent.x, parent.y) + anchor * glm::vec2(parent.z, parent.w) + offset * scale;
  const glm::vec2 s = size * scale;
  return {centre.x - s.x * 0.5f, centre.y - s.y * 0.5f, s.x, s.y};
}

float slider_knob(glm::vec4 rect) { return std::max(rect.w * 0.6f, 12.0f); }

glm::vec4 slider_reach(glm::vec4 rect) {
  const float half = slider_knob(rect) * 0.5f;
  return {rect.x - half, rect.y, rect.z + 2.0f * half, rect.w};
}

glm::vec4 UiLayout::to_window(glm::vec4 r) const {
  return r * scale_;
}

void UiLayout::build(const engine::Scene* scene, int width, int height, double now, float density) {
  items_.clear();
  const float w = static_cast<float>(std::max(width, 1)), h = static_cast<float>(std::max(height, 1));
  const float fit = std::min(w / kReferenceWidth, h / kReferenceHeight);
  const float css = density > 0.0f ? kMinCssScale * density : kMinCssScale;
  const float floor = std::min({css, w / kMinCanvasWidth, h / kMinCanvasHeight});
  // A 640x360 window at density 1 fits at 0.5; the floor is the least of 0.6, 0.533 and 0.6, so
  // the scale is 0.533 and the canvas 1200x675.
  scale_ = std::max(fit, floor);
  canvas_ = {w / scale_, h / scale_};
  if (!scene) return;
  screen_ = {0.0f, 0.0f, w, h};
  for (engine::GameObject* root : scene->roots()) visit(*root, screen_, -1);
  // Runs last because it works on the finished item list; the default negative time skips it.
  if (now >= 0.0) fade_.apply(items_, scene, width, height, now);
}

void UiLayout::visit(engine::GameObject& o, glm::vec4 parent, int handler) {
  // Returning here drops the whole subtree, so children of an inactive object get no items.
  if (!o.active_self() || o.destroyed()) return;
  glm::vec4 rect = parent;
  if (auto* r = enabled<engine::UiRect>(o)) {
    rect = place(parent, r->anchor, r->offset, r->size, r->stretch, scale_);
    // Pushed before the card's own item, so it is painted beneath the card and hit() tries the
    // card first. It keeps the outer handler, so a press beside the card cannot reach controls
    // under it.
    if (auto* im = enabled<engine::Image>(o); im && im->backdrop.a > 0.0f) {
      UiItem back;
      back.rect = screen_;
      back.object = &o;
      back.backdrop = im->backdrop;
      back.blocks = true;
      back.handler = handler;
      items_.push_back(back);
    }
    UiItem item;
    item.id = o.id();
    item.rect = rect;
    item.object = &o;
    item.image = enabled<engine::Image>(o);
    item.text = enabled<engine::Text>(o);
    item.button = enabled<engine::Button>(o);
    item.slider = enabled<engine::Slider>(o);
    item.drive = enabled<driving::DriveButton>(o);
    item.shape = enabled<engine::UiShape>(o);
    item.blocks = item.image || item.button || item.slider || item.drive;
    const int index = static_cast<int>(items_.size());
    // Set before the item takes it, so a control is its own handler and its children inherit it: a
    // press on an icon inside a button reaches the button.
    if (item.button || item.slider || item.drive) handler = index;
    item.handler = handler;
    items_.push_back(item);
  }
  // An object without a rectangle passes its parent's on: the screen, outside any UI tree.
  for (std::size_t i = 0; i < o.children().size(); ++i) visit(*o.children()[i], rect, handler);
}

int UiLayout::hit(glm::vec2 p) const {
  // Backwards through the drawing order, so the topmost item wins. A blocking item without a
  // handler ends the search with -1.
  for (std::size_t k = items_.size(); k-- > 0;) {
    const UiItem& it = items_[k];
    if (!it.blocks) continue;
    const glm::vec4 r = it.slider ? slider_reach(it.rect) : it.rect;
    if (p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w) return it.handler;
  }
  return -1;
}

int UiLayout::find(engine::ObjectId id) const {
  for (std::size_t k = 0; k < items_.size(); ++k)
    if (items_[k].id == id) return static_cast<int>(k);
  return -1;
}

}  // namespace window
