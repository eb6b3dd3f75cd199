// FailReason: says on a failure panel why the level failed, from the object that failed it.
#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
template <class C>
class Describe;
}

// Sits on a text of a failure panel. The vehicles tell it what failed the level just before they
// call the controller's fail; when its panel comes on it shows the reason, followed by `suffix`.
// A failure with no known cause leaves the panel's own text.
class FailReason : public engine::Component {
 public:
  static void describe(engine::Describe<FailReason>& d);
  FailReason();
  ~FailReason() override;

  std::string suffix;
  std::string reason;  // the last one told, for this scene

  void on_enable() override;

  // What a player is told about a failure caused by that zone or obstacle ("" for none).
  static std::string reason_for(const engine::GameObject& cause);
  // Tells every FailReason of the cause's scene.
  static void note(const engine::GameObject& cause);

 private:
  std::string own_text_;
  bool have_own_ = false;
};
