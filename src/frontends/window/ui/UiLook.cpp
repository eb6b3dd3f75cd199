// The UI's fingerprint: FNV-1a over the values the painter draws from.
#include "frontends/window/ui/UiLook.h"

#include <cstring>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "driving/Driving.h"
#include "engine/ui/Widgets.h"
#include "frontends/window/ui/PointerInput.h"
#include "frontends/window/ui/UiLayout.h"

namespace window {

namespace {

// The state runs on through all the add() calls, so both the values and their order shape the
// result.
struct Hash {
  std::uint64_t h = 14695981039346656037ull;
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  // Hashes the raw memory, so T must hold its values directly: padding bytes or a pointer could
  // change the hash while the picture stays the same.
  template <class T>
  void add(const T& v) {
    bytes(&v, sizeof v);
  }
  // Chosen over the template for strings, whose own bytes include a pointer. The length goes first
  // so that "ab", "c" and "a", "bc" feed different bytes.
  void add(const std::string& s) {
    add(s.size());
    bytes(s.data(), s.size());
  }
};

}  // namespace

std::uint64_t ui_look(const UiLayout& layout, const PointerInput& pointer, int width, int height,
                      const std::string& notice) {
  Hash h;
  h.add(width);
  h.add(height);
  h.add(layout.scale());
  h.add(layout.veil());
  h.add(notice);
  for (const UiItem& it : layout.items()) {
    h.add(it.id);
    h.add(it.rect);
    h.add(it.alpha);
    h.add(it.backdrop);
    if (it.image) {
      h.add(it.image->color);
      h.add(it.image->texture);
      // An unfilled image counts as full, so changes to its unused fill cause no redraw.
      h.add(it.image->filled ? it.image->fill() : 1.0f);
    }
    if (it.text) {
      h.add(it.text->text);
      h.add(it.text->font_size);
      h.add(it.text->color);
      h.add(it.text->align);
    }
    if (it.button) {
      h.add(it.button->interactable);
      // The pressed state lives in the pointer input, not in the button, so it has to be asked for
      // here.
      h.add(pointer.is_pressed(it.id, layout));
    }
    if (it.slider) h.add(it.slider->value());
    if (it.drive) {
      h.add(driving::drive_lit(*it.drive));
      // Steering can move while the control stays lit, so its shown value is added too.
      if (it.drive->action == "steer") h.add(driving::shown_steer());
    }
    if (it.shape) {
      h.add(it.shape->kind);
      h.add(it.shape->color);
      h.add(it.shape->width);
      h.add(it.shape->angle);
      for (const glm::vec2& p : it.shape->points) h.add(p);
    }
  }
  return h.h;
}

}  // namespace window
