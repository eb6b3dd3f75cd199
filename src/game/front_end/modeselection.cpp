// modeselection: scene start with its 3-s loading panel, and the mode, back and advert buttons.
#include "game/front_end/modeselection.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"
#include "game/core/Progress.h"
#include "game/core/Screens.h"

// Fills and runs the screen where the player picks a mode. start copies the stored cash into
// TotalCoins, shows Loading and starts Delay_Loaing, which later swaps that panel for Mode. After
// that the buttons take over: play, play_PIck and Back load a scene by name and log the click,
// while Ad only opens the link it is given and stays on the screen.
void modeselection::describe(engine::Describe<modeselection>& d) {
  d.field("Loading", &modeselection::Loading)
      .field("Mode", &modeselection::Mode)
      .field("TotalCoins", &modeselection::TotalCoins);
  d.method("play", &modeselection::play)
      .method("play_PIck", &modeselection::play_PIck)
      .method("Back", &modeselection::Back)
      .method("Ad", &modeselection::Ad);
}

void modeselection::start() {
  auto& e = engine::eng();
  e.platform().sleep_timeout = game::kNeverSleep;
  // Read once here, so the text does not follow a later change of the stored value.
  TotalCoins->text = std::to_string(e.store().get_int(game::kTotalCash));
  Loading->set_active(true);
  start_sequence(Delay_Loaing());
  game::show_standard_banners();
}

// Both switches sit in one step, so the mode buttons appear exactly as the loading panel goes.
engine::Sequence modeselection::Delay_Loaing() {
  co_await engine::wait(3);
  step([this] {
    Loading->set_active(false);
    Mode->set_active(true);
  });
}

void modeselection::play() {
  engine::load_scene("Level Selection_Dangrous Track");
  engine::eng().analytics().log_event("USER CLICKED SELECT MODES  BUTTON");
}

void modeselection::play_PIck() {
  engine::load_scene("Level Selection_Pick and Drop");
  engine::eng().analytics().log_event("USER CLICKED PLAY PICK AND DROP BUTTON");
}

void modeselection::Back() {
  engine::load_scene("Vehicale Selection");
  engine::eng().analytics().log_event("USER CLICKED BACK TO VEHICLE SELECTION BUTTON");
}

void modeselection::Ad(const std::string& link) { engine::eng().platform().open_url(link); }

BUSLINE_COMPONENT(modeselection)
