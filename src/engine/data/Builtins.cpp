// The engine's own components, described for the scene loader and the scenario runner. The
// components of the packages above it and of the game are registered by their owners, never named here.
#include <glm/gtc/quaternion.hpp>

#include "engine/audio/AmbientSound.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/Describe.h"
#include "engine/physics/Physics.h"
#include "engine/render/ModelField.h"
#include "engine/render/Render.h"
#include "engine/ui/BackKey.h"
#include "engine/ui/Widgets.h"

namespace engine {

// A bound call in scene data: {"target": "Controller", "method": "SelectLevel", "arg": 3}.
template <>
struct FieldTraits<Binding> {
  // Fills a bound call from its JSON object. Problems go to ctx.fail, which does not return, so
  // the lines after a check may rely on it.
  static void load(Binding& b, const nlohmann::json& j, LoadContext& ctx) {
    // The order of the tests matters: looking up a missing key with [] on a const JSON object is
    // undefined, so contains comes before j["method"].
    if (!j.is_object() || !j.contains("target") || !j.contains("method") || !j["method"].is_string())
      ctx.fail("a bound call needs \"target\" and \"method\"");
    // Refusing other keys turns a slip such as "args" into a load error instead of a call that
    // silently lacks its argument.
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "target" && it.key() != "method" && it.key() != "arg") {
        // While it lives, this guard keeps the key on the context's place stack, so the error
        // points at the key and not at the whole call.
        auto at = ctx.enter(it.key());
        ctx.fail("unknown key \"" + it.key() + "\" of a bound call");
      }
    {
      auto at = ctx.enter("target");
      // The assignment may run after load has returned, once the tree exists, and it holds b by
      // reference. The Binding must therefore stay at its address until the references are
      // resolved.
      ctx.object(j["target"], [&b](GameObject* o) { b.target = o; });
    }
    b.method = j["method"].get<std::string>();
    // Without "arg" the member keeps the value it had. Integers are tested first because is_number
    // is true for them too: 3 is stored as an int, 3.0 as a double, and 1e10 is a double while
    // 10000000000 is refused as out of an int's range.
    if (auto a = j.find("arg"); a != j.end()) {
      auto at = ctx.enter("arg");
      if (a->is_number_integer())
        b.arg = ctx.number<int>(*a);
      else if (a->is_number())
        b.arg = ctx.number<double>(*a);
      else if (a->is_string())
        b.arg = a->get<std::string>();
      else
        ctx.fail("an argument is an integer, a number or a text");
    }
  }
  // A bound call reads as the name of its method; the object it points at is reached through
  // target.
  static Value read(const Binding& b) { return b.method; }
  static GameObject* target(const Binding& b) { return &*b.target; }
  // The label goes to the target reference, the part of the binding that can be missing.
  static void bind(Binding& b, const std::string& label) { b.target.label = label; }
  static bool write(Binding&, double) { return false; }
};

// The quoted names are what scene data and the runner look up, so renaming one breaks the data
// that uses it, while a C++ member can be renamed freely. The type of each member selects the
// FieldTraits that loads and reads it.
void AudioSource::describe(Describe<AudioSource>& d) {
  d.field("clip", &AudioSource::clip)
      .field("loop", &AudioSource::loop)
      .field("play_on_awake", &AudioSource::play_on_awake)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch);
  // These become callable by name, for example as the "method" of a bound call.
  d.method("Play", &AudioSource::play).method("Stop", &AudioSource::stop).method("Pause", &AudioSource::pause);
}

void Camera::describe(Describe<Camera>& d) {
  d.field("far_clip", &Camera::far_clip)
      .field("near_clip", &Camera::near_clip)
      .field("fov", &Camera::fov)
      .field("depth", &Camera::depth);
}

void Renderer::describe(Describe<Renderer>& d) {
  d.field("shape", &Renderer::shape).field("material", &Renderer::material).field("size", &Renderer::size);
  // The data name and the member differ here: scene files say "tiling" for texture_tiling.
  d.field("model", &Renderer::model).field("tiling", &Renderer::texture_tiling);
}

void ModelAnimator::describe(Describe<ModelAnimator>& d) {
  d.field("clip", &ModelAnimator::clip)
      .field("loop", &ModelAnimator::loop)
      .field("speed", &ModelAnimator::speed)
      .field("stride", &ModelAnimator::stride);
}

void Animator::describe(Describe<Animator>& d) {
  d.field("drive", &Animator::drive)
      .field("set_offset", &Animator::set_offset)
      .field("set_rotation", &Animator::set_rotation)
      .field("seconds", &Animator::seconds);
}

void UiRect::describe(Describe<UiRect>& d) {
  d.field("anchor", &UiRect::anchor)
      .field("offset", &UiRect::offset)
      .field("size", &UiRect::size)
      .field("stretch", &UiRect::stretch);
}

void Image::describe(Describe<Image>& d) {
  d.field("color", &Image::color).field("texture", &Image::texture).field("filled", &Image::filled);
  // "fill" reaches fill_ through a member pointer, so loading and number writes set the member
  // itself and call no setter.
  d.field("fill", &Image::fill_).field("backdrop", &Image::backdrop);
}

void Text::describe(Describe<Text>& d) {
  d.field("text", &Text::text).field("font_size", &Text::font_size).field("color", &Text::color).field("align", &Text::align);
}

void Button::describe(Describe<Button>& d) {
  d.field("interactable", &Button::interactable).field("on_click", &Button::on_click);
}

// Loading "value" stores into value_ directly, so that write does not itself trigger
// on_value_changed.
void Slider::describe(Describe<Slider>& d) {
  d.field("min_value", &Slider::min_value)
      .field("max_value", &Slider::max_value)
      .field("value", &Slider::value_)
      .field("on_value_changed", &Slider::on_value_changed);
}

void UiShape::describe(Describe<UiShape>& d) {
  d.field("kind", &UiShape::kind).field("color", &UiShape::color).field("width", &UiShape::width).field("angle", &UiShape::angle);
  d.field("points", &UiShape::points);
}

// As a member of the class, describe can name members that other code may not reach, which is how
// "drag", "angular_drag" and "kinematic" map to the underscored ones.
void RigidBody::describe(Describe<RigidBody>& d) {
  d.field("mass", &RigidBody::mass)
      .field("center_of_mass", &RigidBody::center_of_mass)
      .field("use_gravity", &RigidBody::use_gravity)
      .field("drag", &RigidBody::drag_)
      .field("angular_drag", &RigidBody::angular_drag_)
      .field("friction", &RigidBody::friction)
      .field("kinematic", &RigidBody::kinematic_);
}

void BoxCollider::describe(Describe<BoxCollider>& d) {
  d.field("size", &BoxCollider::size).field("center", &BoxCollider::center).field("trigger", &BoxCollider::trigger);
}

// Runs once, from the first ClassRegistry::instance() call. The order of the lines does not
// matter, since entries are kept in a map by name. A new engine component needs a line here before
// it can be found by name.
void register_builtin_components() {
  register_component<AudioSource>("AudioSource");
  register_component<AmbientSound>("AmbientSound");
  register_component<Camera>("Camera");
  register_component<Renderer>("Renderer");
  register_component<Animator>("Animator");
  register_component<ModelAnimator>("ModelAnimator");
  register_component<UiRect>("UiRect");
  register_component<Image>("Image");
  register_component<Text>("Text");
  register_component<Button>("Button");
  register_component<Slider>("Slider");
  register_component<UiShape>("UiShape");
  register_component<BackKey>("BackKey");
  register_component<RigidBody>("RigidBody");
  register_component<BoxCollider>("BoxCollider");
}

}  // namespace engine
