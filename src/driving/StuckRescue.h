// The way out when the bus is stuck: a hint on how to reverse, then a "back on the road" button.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

namespace driving {

// The first time the player pushes and the bus stands still against something, `hint` shows for
// a few seconds; after `offer_after` seconds stuck, `button` shows, whose press puts the bus on
// the level's route at the last marker it passed, facing along the route. It sits under the
// on-screen controls, so while a staged scene has them (and the bus) it neither shows nor acts.
class StuckRescue : public engine::Component {
 public:
  static void describe(engine::Describe<StuckRescue>& d);
  engine::ObjRef hint;
  engine::ObjRef button;
  float hint_after = 1.0f;    // s pushing without moving
  float hint_seconds = 5.0f;
  float offer_after = 5.0f;   // s pushing without moving

  void start() override;
  void update() override;
  void on_disable() override;
  void back_on_road();  // the button's call

 private:
  engine::GameObject* bus() const;
  void show(engine::ObjRef& what, bool on);

  mutable engine::ObjRef bus_;  // the last bus found, so a frame does not search the scene
  float stuck_ = 0.0f;
  float hint_left_ = 0.0f;
  bool hinted_ = false;
};

}  // namespace driving
