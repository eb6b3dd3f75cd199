// Mainmenu: the hub screen; sets the device tier, shows the loading panel, the cash and the menu buttons.
#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class Text;
}  // namespace engine

class Mainmenu : public engine::Component {
 public:
  static void describe(engine::Describe<Mainmenu>& d);

  // Game state carried across scenes for one run of the program; starts at 0, never saved.
  static int camfar;  // the device tier: 0 low, 1 middle, 2 high

  engine::ObjRef Loading;   // on for the first 3 s
  engine::ObjRef mainmenu;  // the menu panel, on after the 3 s
  engine::CompRef<engine::Text> TotalCoins;
  engine::CompRef<engine::Text> TotalCoins_Exit;
  engine::CompRef<engine::Text> TotalCoins_Setting;
  // The maker's developer page in the app store, opened by More; a setting of the scene data.
  std::string developer_page;

  void start() override;

  // Called by the menu's buttons.
  void play();
  void More();
  void barbaadi();
  void Ad(const std::string& link);
  void SetMobileController(int index);

 private:
  engine::Sequence Delay_Loaing();
};
