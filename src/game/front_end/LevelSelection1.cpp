// LevelSelection1: the track list's start, unlock test, level choice and back button.
#include "game/front_end/LevelSelection1.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/render/Render.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"
#include "game/core/Progress.h"

// Runs the second level list, in the same way as LevelSelection but with its own static LevelNo,
// its own progress keys and no adverts or events. start() fills the cash text and opens the
// buttons; SelectLevel records the level and leaves the scene load to Next_Scene 3 s later.
int LevelSelection1::LevelNo;

void LevelSelection1::describe(engine::Describe<LevelSelection1>& d) {
  d.static_field("LevelNo", &LevelSelection1::LevelNo);
  d.field("LevelButton", &LevelSelection1::LevelButton)
      .field("Loading", &LevelSelection1::Loading)
      .field("anim", &LevelSelection1::anim)
      .field("totalCoins", &LevelSelection1::totalCoins);
  d.method("SelectLevel", &LevelSelection1::SelectLevel)
      .method("Next_Scene", &LevelSelection1::Next_Scene)
      .method("Back", &LevelSelection1::Back);
}

void LevelSelection1::start() {
  totalCoins->text = std::to_string(engine::eng().store().get_int(game::kTotalCash));
  engine::set_time_scale(1);
  start_sequence(Delay_Anim());
  game::open_completed_levels(LevelButton, game::track_level_key);
}

engine::Sequence LevelSelection1::Delay_Anim() {
  // Suspends this sequence alone; start() goes on at once to open the level buttons.
  co_await engine::wait(2);
  step([this] {
    auto* a = anim->get<engine::Animator>();
    if (!a) engine::missing(anim.label, "the object has no animator");
    a->set_enabled(false);
  });
}

void LevelSelection1::SelectLevel(int LevelS) {
  engine::set_time_scale(1);
  Loading->set_active(true);
  // Stored before the delayed load, so the choice is in place when the next scene starts.
  LevelNo = LevelS;
  invoke("Next_Scene", 3);
}

void LevelSelection1::Next_Scene() {
  // Removes any further delayed call left by repeated level choices.
  cancel_invoke("Next_Scene");
  engine::load_scene("Gameplay");
}

void LevelSelection1::Back() { engine::load_scene("Mode Selection"); }

BUSLINE_COMPONENT(LevelSelection1)
