// LevelSelection: the pick-and-drop list's start, unlock test, level choice and back button, with
// its adverts and events.
#include "game/front_end/LevelSelection.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/render/Render.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"
#include "game/core/Progress.h"
#include "game/core/Screens.h"

// Runs a level list whose buttons are unlocked from saved progress at scene start. SelectLevel
// keeps the choice in the static LevelNo, shows the loading panel and, 3 s later, Next_Scene loads
// the gameplay scene. Being static, LevelNo outlives this component and the scene change.
int LevelSelection::LevelNo;

void LevelSelection::describe(engine::Describe<LevelSelection>& d) {
  d.static_field("LevelNo", &LevelSelection::LevelNo);
  d.field("LevelButton", &LevelSelection::LevelButton)
      .field("Loading", &LevelSelection::Loading)
      .field("anim", &LevelSelection::anim)
      .field("totalCoins", &LevelSelection::totalCoins);
  d.method("SelectLevel", &LevelSelection::SelectLevel)
      .method("Next_Scene", &LevelSelection::Next_Scene)
      .method("Back", &LevelSelection::Back);
}

void LevelSelection::start() {
  totalCoins->text = std::to_string(engine::eng().store().get_int(game::kTotalCash));
  engine::set_time_scale(1);
  start_sequence(Delay_Anim());
  // The key function decides which saved progress opens the buttons; LevelSelection1 passes
  // track_level_key to the same helper.
  game::open_completed_levels(LevelButton, game::pick_drop_level_key);
  game::show_standard_banners();
}

engine::Sequence LevelSelection::Delay_Anim() {
  co_await engine::wait(2);
  step([this] {
    auto* a = anim->get<engine::Animator>();
    if (!a) engine::missing(anim.label, "the object has no animator");
    a->set_enabled(false);
  });
}

void LevelSelection::SelectLevel(int LevelS) {
  auto& e = engine::eng();
  engine::set_time_scale(1);
  Loading->set_active(true);
  LevelNo = LevelS;
  // The delay leaves the loading panel on screen before the scene changes; LevelNo is already set
  // by then.
  invoke("Next_Scene", 3);
  e.adverts().show_rectangle();
  e.adverts().show_interstitial();
  e.analytics().log_event("USER CLICKED LEVEL SELECT BUTTON");
}

void LevelSelection::Next_Scene() {
  // Drops calls still pending under this name: two choices within 3 s queue two, and the first to
  // run cancels the other.
  cancel_invoke("Next_Scene");
  engine::load_scene("Gameplay_Pick_Drop");
}

void LevelSelection::Back() {
  engine::load_scene("Mode Selection");
  engine::eng().analytics().log_event("USER CLICKED BACK TO MODE SELECTION BUTTON");
}

BUSLINE_COMPONENT(LevelSelection)
