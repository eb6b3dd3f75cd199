// Where every live UI object is on the window this frame, in drawing order, and which control a
// pointer at a given point reaches. The 1280x720 reference canvas is scaled to fit the window and
// grows in the longer direction, so edge anchors stay at the window's edges. On a small screen the
// scale has a floor in CSS pixels, so controls stay finger-sized there: the canvas then shrinks,
// never below 1200x600.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/scene/Refs.h"
#include "frontends/window/ui/CutFade.h"

namespace engine {
class GameObject;
class Scene;
class Image;
class Text;
class Button;
class Slider;
class UiShape;
}  // namespace engine
namespace driving {
class DriveButton;
}

namespace window {

struct UiItem {
  engine::ObjectId id = 0;
  glm::vec4 rect{0.0f};  // x, y (top left), width, height in window pixels
  // Components as they were when the layout was made; valid only until the next engine step.
  engine::GameObject* object = nullptr;
  engine::Image* image = nullptr;
  engine::Text* text = nullptr;
  engine::Button* button = nullptr;
  engine::Slider* slider = nullptr;
  driving::DriveButton* drive = nullptr;
  engine::UiShape* shape = nullptr;
  glm::vec4 backdrop{0.0f};  // a dialog card's backdrop, over the rectangle (the whole window)
  bool blocks = false;   // catches the pointer (images and controls do; texts alone do not)
  int handler = -1;      // the nearest item, itself or a parent, with a button, slider or drive button
  float alpha = 1.0f;    // drawn at this much of its image's opacity (a cut easing in)
};

class UiLayout {
 public:
  static constexpr float kReferenceWidth = 1280.0f, kReferenceHeight = 720.0f;
  // CSS pixels per reference pixel at the least: an 80-pixel control is 48 CSS pixels (about 9 mm),
  // a 24-pixel text 14.4.
  static constexpr float kMinCssScale = 0.6f;
  // The smallest canvas the layouts are made for.
  static constexpr float kMinCanvasWidth = 1200.0f, kMinCanvasHeight = 600.0f;

  // Lays out the live UI objects of the scene for a window of that many pixels; no allocation
  // once the item list has grown to the scene's size.
  // With `now` (unscaled seconds) the cuts to black are eased in and out as they are drawn.
  // `density`: window pixels per CSS pixel (the device pixel ratio; 1 on a plain desktop window).
  void build(const engine::Scene* scene, int width, int height, double now = -1.0, float density = 1.0f);
  void clear() { items_.clear(); }

  const std::vector<UiItem>& items() const { return items_; }
  float scale() const { return scale_; }     // window pixels per reference pixel
  glm::vec2 canvas() const { return canvas_; }  // the canvas in reference pixels
  // A rectangle given on the canvas (reference pixels from the top left) in window pixels.
  glm::vec4 to_window(glm::vec4 canvas_rect) const;

  // The control a pointer at that window point reaches: the topmost item that catches the pointer,
  // then its handler. Returns an index into items(), or -1.
  int hit(glm::vec2 point) const;
  int find(engine::ObjectId id) const;
  // A black veil's alpha over everything, left by a cut that went off; 0 for none.
  float veil() const { return fade_.veil(); }

 private:
  void visit(engine::GameObject& o, glm::vec4 parent, int handler);

  std::vector<UiItem> items_;
  CutFade fade_;
  float scale_ = 1.0f;
  glm::vec4 screen_{0.0f};
  glm::vec2 canvas_{kReferenceWidth, kReferenceHeight};
};

// A slider's knob: its diameter in window pixels, drawn centred on the value's point of the rectangle.
float slider_knob(glm::vec4 rect);
// Where a slider takes a pointer: its rectangle, widened by half a knob each way, so the knob is
// grabbed wherever it is drawn (at either end it stands half outside the rectangle).
glm::vec4 slider_reach(glm::vec4 rect);

// The rectangle of a UiRect inside its parent's rectangle (both in the same units).
glm::vec4 place(glm::vec4 parent, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size, bool stretch, float scale);

}  // namespace window
