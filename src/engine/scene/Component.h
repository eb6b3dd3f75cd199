// Components: the behaviour attached to scene objects, called by the engine at fixed moments.
#pragma once
#include <string>
#include <string_view>

#include "engine/scene/GameObject.h"
#include "engine/sequence/Sequence.h"

namespace engine {

struct ClassInfo;

class Component {
 public:
  virtual ~Component() = default;

  // Engine calls. Each runs guarded: a missing reference ends the call with one warning.
  virtual void start() {}
  // The base's own per-frame call does nothing; once it has run, the scene calls it no more.
  virtual void update() { idle_update_ = true; }
  virtual void on_enable() {}
  virtual void on_disable() {}
  // Its object, live, was switched on again: the game showed once more what it already shows.
  virtual void on_shown_again() {}
  virtual void on_trigger_enter(GameObject& other) {}
  virtual void on_trigger_stay(GameObject& other) {}
  virtual void on_trigger_exit(GameObject& other) {}
  virtual void on_collision_enter(GameObject& other) {}

  GameObject& object() const { return *object_; }
  Scene& scene() const { return object_->scene(); }
  // Live: the object is live and the component enabled.
  bool is_live() const { return enabled_ && object_->is_live(); }
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  const ClassInfo* info() const { return info_; }
  std::string_view class_name() const;

  // Starts a timed sequence hosted by this component: step 0 runs at once. The sequence stops
  // when this component's object is switched off or destroyed, and when the scene unloads.
  void start_sequence(Sequence sequence);
  // Calls one of this component's public methods by name after `seconds` of game time.
  void invoke(std::string_view method, double seconds);
  void cancel_invoke(std::string_view method);

  // One step of a sequence's table, as a block. A missing reference inside it ends the step at
  // that point and the sequence goes no further; the engine writes the one warning.
  template <class F>
  void step(F&& f) {
    f();
  }
  void report(const MissingReference& e) const;

 private:
  friend class GameObject;
  friend class Scene;
  friend struct ClassInfo;
  GameObject* object_ = nullptr;
  const ClassInfo* info_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
  bool listed_ = false;       // in the scene's update list
  bool idle_update_ = false;  // its class has no per-frame call of its own
};

}  // namespace engine
