// The back key: find the answering key of the running scene and press its button.
#include "engine/ui/BackKey.h"

#include "engine/data/Describe.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widgets.h"

namespace engine {

void BackKey::describe(Describe<BackKey>& d) { d.field("priority", &BackKey::priority).field("button", &BackKey::button); }

bool press_back(Scene& scene) {
  BackKey* answer = nullptr;
  scene.for_each_object([&](GameObject& o) {
    if (auto* k = o.get<BackKey>(); k && k->is_live() && (!answer || k->priority >= answer->priority)) answer = k;
  });
  if (!answer) return false;
  if (GameObject* b = answer->button.get())
    if (auto* button = b->get<Button>()) button->press();
  return true;
}

}  // namespace engine
