// User-interface widgets: rectangles laid out on a 1280x720 reference canvas, images with a fill,
// texts, buttons bound to component methods, and sliders.
#pragma once
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/data/Value.h"
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {

template <class C>
class Describe;

// Place on the parent rectangle: the anchor is a point of the parent (0..1 each way, 0,0 top left),
// the offset moves the rectangle's centre from it in reference pixels.
class UiRect : public Component {
 public:
  static void describe(Describe<UiRect>& d);
  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 offset{0.0f};
  glm::vec2 size{100.0f, 100.0f};
  bool stretch = false;  // fills the parent whatever the size
};

class Image : public Component {
 public:
  static void describe(Describe<Image>& d);
  glm::vec4 color{1.0f};
  std::string texture;
  bool filled = false;  // draws only `fill` of its width, from the left
  // A dialog's card: this colour over the whole window behind it, taking every click it does not.
  glm::vec4 backdrop{0.0f};
  float fill() const { return fill_; }
  void set_fill(float f);

 private:
  float fill_ = 1.0f;
};

class Text : public Component {
 public:
  static void describe(Describe<Text>& d);
  std::string text;
  float font_size = 28.0f;
  glm::vec4 color{1.0f};
  std::string align = "center";  // left, center, right
};

// A button's or slider's call: the first component on `target` that has `method` gets `arg`.
struct Binding {
  ObjRef target;
  std::string method;
  Arg arg;
  void invoke(const Arg& override_arg = {}) const;
};

class Button : public Component {
 public:
  static void describe(Describe<Button>& d);
  bool interactable = true;
  Array<Binding> on_click;
  std::function<void()> on_click_code;  // bound by a component at start, as code listeners are
  // What a player's press does: the bound calls run, each guarded, when the button can be pressed.
  void press();
};

class Slider : public Component {
 public:
  static void describe(Describe<Slider>& d);
  float min_value = 0.0f;
  float max_value = 1.0f;
  Array<Binding> on_value_changed;
  std::vector<std::function<void(float)>> listeners;

  float value() const { return value_; }
  // The ordinary setter: clamps, and tells the listeners only when the value changes.
  void set_value(float v);

 private:
  float value_ = 0.0f;
};

// A flat shape drawn in its rectangle: "arrow" (pointing up), "disc", "polygon" (a convex outline)
// or "polyline" (a stroke `width` reference pixels wide). Points are in the rectangle's own units, 0..1
// from its top left, from the scene data or set by code. `angle` turns the whole shape
// clockwise about the rectangle's centre, in degrees.
class UiShape : public Component {
 public:
  static void describe(Describe<UiShape>& d);
  std::string kind = "polygon";
  glm::vec4 color{1.0f};
  float width = 4.0f;
  float angle = 0.0f;
  Array<glm::vec2> points;
};

}  // namespace engine
