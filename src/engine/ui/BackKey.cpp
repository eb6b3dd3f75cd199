// The back key: find the answering key of the running scene and press its button.
#include "engine/ui/BackKey.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/scene/Scene.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"

namespace engine {

void BackKey::describe(Describe<BackKey>& d) {
  d.field("priority", &BackKey::priority).field("button", &BackKey::button).field("pauses", &BackKey::pauses);
}

namespace {
BackKey* answering(Scene& scene) {
  BackKey* answer = nullptr;
  scene.for_each_object([&](GameObject& o) {
    if (auto* k = o.get<BackKey>(); k && k->is_live() && (!answer || k->priority >= answer->priority)) answer = k;
  });
  return answer;
}

void press(BackKey& key) {
  if (GameObject* b = key.button.get())
    if (auto* button = b->get<Button>()) button->press();
}
}  // namespace

bool press_back(Scene& scene) {
  BackKey* answer = answering(scene);
  if (!answer) return false;
  press(*answer);
  return true;
}

bool press_pause(Scene& scene) {
  // Put away, the game may be killed without another frame: the saved store's log goes to the disk now.
  if (Engine::running()) eng().store().sync();
  BackKey* answer = answering(scene);
  if (!answer || !answer->pauses) return false;
  press(*answer);
  return true;
}

}  // namespace engine
