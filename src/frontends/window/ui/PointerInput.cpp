// Pointer, keyboard and gamepad input for the engine and the driving controls.
#include "frontends/window/ui/PointerInput.h"

#include <algorithm>
#include <cmath>

#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/ui/Widgets.h"
#include "frontends/window/ui/UiLayout.h"

namespace window {

namespace {
// "Mouse X" per reference pixel of motion: the axis does not depend on the window's size.
constexpr float kAxisPerPixel = 0.1f;
}  // namespace

PointerInput::PointerInput() { clicks_.reserve(16); }

PointerInput::~PointerInput() {
  if (pad_) SDL_GameControllerClose(pad_);
}

PointerInput::Pointer* PointerInput::slot(bool mouse, SDL_FingerID finger, bool create) {
  for (Pointer& p : pointers_)
    if (p.in_use && p.mouse == mouse && (mouse || p.finger == finger)) return &p;
  if (!create) return nullptr;
  for (Pointer& p : pointers_)
    if (!p.in_use) {
      p = Pointer{};
      p.in_use = true;
      p.mouse = mouse;
      p.finger = finger;
      return &p;
    }
  return nullptr;
}

void PointerInput::handle(const SDL_Event& e, const UiLayout& layout, glm::vec2 window_size, glm::vec2 to_pixels) {
  const float per_reference = 1.0f / std::max(layout.scale(), 1e-3f);
  switch (e.type) {
    // Touches arrive as finger events; SDL's mouse copies of them are skipped.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (Pointer* p = slot(true, 0, true)) {
        const glm::vec2 pos = glm::vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) * to_pixels;
        if (e.type == SDL_MOUSEBUTTONDOWN)
          down(*p, pos, layout);
        else
          up(*p, pos, layout);
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      if (Pointer* p = slot(true, 0, true))
        move(*p, glm::vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)) * to_pixels,
             static_cast<float>(e.motion.xrel) * to_pixels.x * per_reference);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      const glm::vec2 pos = glm::vec2(e.tfinger.x, e.tfinger.y) * window_size * to_pixels;
      Pointer* p = slot(false, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (!p) break;
      if (e.type == SDL_FINGERDOWN)
        down(*p, pos, layout);
      else if (e.type == SDL_FINGERUP)
        up(*p, pos, layout);
      else
        move(*p, pos, e.tfinger.dx * window_size.x * to_pixels.x * per_reference);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
      }
      break;
    default: break;
  }
}

void PointerInput::down(Pointer& p, glm::vec2 pos, const UiLayout& layout) {
  if (p.down) return;
  p.down = true;
  p.pos = pos;
  p.pressed = p.slider = 0;
  const int h = layout.hit(pos);
  if (h >= 0) {
    const UiItem& it = layout.items()[static_cast<std::size_t>(h)];
    if (it.button) p.pressed = it.id;
    if (it.slider) p.slider = it.id;
  }
  const int index = static_cast<int>(&p - pointers_.data());
  if (primary_ < 0) {
    primary_ = index;
    primary_pos_ = pos;
    push_edge(true);
  }
}

void PointerInput::up(Pointer& p, glm::vec2 pos, const UiLayout& layout) {
  if (!p.down) return;
  p.pos = pos;
  // A click is a press and a release on the same button.
  if (p.pressed) {
    const int h = layout.hit(pos);
    if (h >= 0 && layout.items()[static_cast<std::size_t>(h)].id == p.pressed && clicks_.size() < 16)
      clicks_.push_back(p.pressed);
  }
  p.down = false;
  p.pressed = 0;
  const int index = static_cast<int>(&p - pointers_.data());
  if (primary_ == index) {
    primary_ = -1;
    primary_pos_ = pos;
    push_edge(false);
  }
  // The slider's last position is applied at the next step; then the drag ends.
  if (!p.slider && !p.mouse) p.in_use = false;
}

void PointerInput::push_edge(bool went_down) {
  // Edges alternate, so when steps fall far behind, dropping the last one with the new one keeps
  // the pointer's state right.
  if (edge_count_ == static_cast<int>(edges_.size())) {
    --edge_count_;
    return;
  }
  edges_[static_cast<std::size_t>(edge_count_++)] = went_down;
}

void PointerInput::move(Pointer& p, glm::vec2 pos, float dx_reference) {
  p.pos = pos;
  const int index = static_cast<int>(&p - pointers_.data());
  // The mouse moves the axis whether or not its button is down, as "Mouse X" does; a finger is the
  // primary pointer only while it is down.
  if (primary_ == index || (p.mouse && primary_ < 0)) {
    motion_ += dx_reference * kAxisPerPixel;
    primary_pos_ = pos;
  }
}

void PointerInput::read_keyboard_and_pad() {
  const Uint8* k = SDL_GetKeyboardState(nullptr);
  // The keys are digital; the bus's steering ramp turns them into a steering input.
  driving::DriveKeys& keys = driving::DriveKeys::held;
  keys.gas = k[SDL_SCANCODE_UP] || k[SDL_SCANCODE_W];
  keys.brake = k[SDL_SCANCODE_DOWN] || k[SDL_SCANCODE_S];
  keys.left = k[SDL_SCANCODE_LEFT] || k[SDL_SCANCODE_A];
  keys.right = k[SDL_SCANCODE_RIGHT] || k[SDL_SCANCODE_D];
  driving::DriveInput in;
  if (pad_) {
    auto axis = [&](SDL_GameControllerAxis a) {
      const float v = static_cast<float>(SDL_GameControllerGetAxis(pad_, a)) / 32767.0f;
      return std::fabs(v) < 0.15f ? 0.0f : std::clamp(v, -1.0f, 1.0f);  // a dead zone against drift
    };
    in.throttle = std::max(in.throttle, std::max(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT),
                                                 SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_A) ? 1.0f : 0.0f));
    in.brake = std::max(in.brake, std::max(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT),
                                           SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_B) ? 1.0f : 0.0f));
    const float stick = axis(SDL_CONTROLLER_AXIS_LEFTX);
    if (std::fabs(stick) > std::fabs(in.steer)) in.steer = stick;
  }
  driving::DriveInput::keyboard = in;
}

void PointerInput::before_step(engine::Engine& eng, const UiLayout& layout) {
  read_keyboard_and_pad();
  engine::Input& in = eng.input;
  // One edge a step, so a quick click is still a press in one step and a release in the next.
  if (edge_count_ > 0) {
    const bool went_down = edges_[0];
    std::copy(edges_.begin() + 1, edges_.begin() + edge_count_, edges_.begin());
    --edge_count_;
    if (went_down) {
      in.pressed = true;
      in.held = true;
    } else {
      in.released = true;
      in.held = false;
    }
  }
  in.mouse_x = motion_;
  motion_ = 0.0f;
  in.x = primary_pos_.x;
  in.y = primary_pos_.y;

  engine::Scene* scene = eng.scene();
  if (!scene) {
    clicks_.clear();
    return;
  }
  for (engine::ObjectId id : clicks_)
    if (engine::GameObject* o = scene->find(id))
      if (auto* b = o->get<engine::Button>()) b->press();
  clicks_.clear();

  for (Pointer& p : pointers_) {
    if (!p.in_use || !p.slider) continue;
    const int k = layout.find(p.slider);
    engine::GameObject* o = scene->find(p.slider);
    auto* s = o ? o->get<engine::Slider>() : nullptr;
    if (k >= 0 && s && s->is_live()) {
      const glm::vec4 r = layout.items()[static_cast<std::size_t>(k)].rect;
      const float t = r.z > 0.0f ? std::clamp((p.pos.x - r.x) / r.z, 0.0f, 1.0f) : 0.0f;
      s->set_value(s->min_value + t * (s->max_value - s->min_value));
    }
    if (!p.down) {
      p.slider = 0;
      if (!p.mouse) p.in_use = false;
    }
  }

  // A drive button is held while some pointer that is down is over it.
  for (const UiItem& it : layout.items()) {
    if (!it.drive) continue;
    engine::GameObject* o = scene->find(it.id);
    auto* d = o ? o->get<driving::DriveButton>() : nullptr;
    if (!d) continue;
    bool held = false;
    float across = 0.0f;
    for (const Pointer& p : pointers_) {
      if (!p.in_use || !p.down) continue;
      const int h = layout.hit(p.pos);
      if (h >= 0 && layout.items()[static_cast<std::size_t>(h)].id == it.id) {
        held = true;
        // A wheel or stick steers fully a little before its edge, as a thumb reaches.
        const float half = std::max(it.rect.z * 0.5f * 0.8f, 1.0f);
        across = std::clamp((p.pos.x - (it.rect.x + it.rect.z * 0.5f)) / half, -1.0f, 1.0f);
      }
    }
    d->held = held && d->is_live();
    d->value = d->held ? across : 0.0f;
  }
}

void PointerInput::after_step(engine::Engine& eng) {
  eng.input.pressed = false;
  eng.input.released = false;
  eng.input.mouse_x = 0.0f;
}

bool PointerInput::is_pressed(engine::ObjectId button, const UiLayout& layout) const {
  for (const Pointer& p : pointers_) {
    if (!p.in_use || !p.down || p.pressed != button) continue;
    const int h = layout.hit(p.pos);
    if (h >= 0 && layout.items()[static_cast<std::size_t>(h)].id == button) return true;
  }
  return false;
}

}  // namespace window
