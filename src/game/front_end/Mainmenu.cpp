// Mainmenu: scene start, the 3-s loading panel and the menu's buttons.
#include "game/front_end/Mainmenu.h"

#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"
#include "game/core/Progress.h"
#include "game/core/Screens.h"

// Prepares the hub screen and then reacts to its buttons. start() covers the menu with the loading
// panel, writes the cash and starts Delay_Loaing, which swaps the panels after 3 s. The button
// methods keep no state here: they load a scene, call the platform or, for the controls, write a
// driving setting.
int Mainmenu::camfar;

void Mainmenu::describe(engine::Describe<Mainmenu>& d) {
  d.static_field("camfar", &Mainmenu::camfar);
  d.field("Loading", &Mainmenu::Loading)
      .field("mainmenu", &Mainmenu::mainmenu)
      .field("TotalCoins", &Mainmenu::TotalCoins)
      .field("TotalCoins_Exit", &Mainmenu::TotalCoins_Exit)
      .field("TotalCoins_Setting", &Mainmenu::TotalCoins_Setting)
      .field("developer_page", &Mainmenu::developer_page);
  d.method("play", &Mainmenu::play)
      .method("More", &Mainmenu::More)
      .method("barbaadi", &Mainmenu::barbaadi)
      .method("Ad", &Mainmenu::Ad)
      .method("SetMobileController", &Mainmenu::SetMobileController);
}

void Mainmenu::start() {
  auto& e = engine::eng();
  game::apply_device_tier();
  Loading->set_active(true);
  // The panel must already be on: the sequence only switches it off, once its wait is over.
  start_sequence(Delay_Loaing());
  e.platform().sleep_timeout = game::kNeverSleep;
  // The three texts get the same saved total. They are written only here, so a change of cash
  // shows when the scene next starts.
  TotalCoins->text = std::to_string(e.store().get_int(game::kTotalCash));
  TotalCoins_Exit->text = std::to_string(e.store().get_int(game::kTotalCash));
  TotalCoins_Setting->text = std::to_string(e.store().get_int(game::kTotalCash));
  game::apply_device_tier();
  engine::set_time_scale(1);
  game::show_standard_banners();
  e.analytics().log_event("USER ENTERED MAIN MENU");
}

engine::Sequence Mainmenu::Delay_Loaing() {
  co_await engine::wait(3);
  step([this] {
    Loading->set_active(false);
    mainmenu->set_active(true);
  });
}

void Mainmenu::play() {
  engine::load_scene("Vehicale Selection");
  engine::eng().analytics().log_event("USER CLICKED PLAY BUTTON");
}

void Mainmenu::More() { engine::eng().platform().open_url(developer_page); }

void Mainmenu::barbaadi() {
  engine::eng().platform().quit();
  engine::eng().analytics().log_event("USER CLICKED EXIT YES BUTTON");
}

void Mainmenu::Ad(const std::string& link) { engine::eng().platform().open_url(link); }

void Mainmenu::SetMobileController(int index) {
  // Only 0 to 3 are accepted; a call with 4 or -1 leaves the current scheme as it was.
  if (index < 0 || index > 3) return;
  driving::Settings::control_scheme = index;
  // The messages are for the log only: schemes 1 and 3 are set just the same, without one.
  if (index == 0) engine::eng().platform().debug_log("touch screen");
  if (index == 2) engine::eng().platform().debug_log("steering");
}

BUSLINE_COMPONENT(Mainmenu)
