// BackKey: what the device's back key (Escape on a desktop, Back on a phone, the browser's back)
// presses on the screen that is showing.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {

template <class C>
class Describe;
class Scene;

// Of all live back keys, the one with the highest priority answers (the last one in scene order
// among equals): a dialog's key with priority 1 wins over its screen's with 0. It presses
// `button` as a player would; with no button it swallows the key, so a panel can hold it.
class BackKey : public Component {
 public:
  static void describe(Describe<BackKey>& d);
  int priority = 0;
  ObjRef button;
  bool pauses = false;  // its button pauses what goes on (a level): pressed too when the game is put away
};

// The back key was pressed: returns false when no live back key answered.
bool press_back(Scene& scene);
// The game was put away (hidden, minimised, the phone's app switcher, the window's focus lost):
// the back key that would answer is pressed only if it pauses, so a level pauses and a screen
// already paused, or a menu, stays as it is. Returns whether it pressed one.
bool press_pause(Scene& scene);

}  // namespace engine
