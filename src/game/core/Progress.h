// The saved progress and the money movements: key texts, the device-tier rule, the completion
// reward and the vehicle purchase, shared by both modes and the garage.
#pragma once
#include <string>

#include "engine/Engine.h"
#include "engine/scene/Refs.h"

namespace engine {
class Text;
}

namespace game {

inline constexpr const char* kTotalCash = "TotalCash";
inline constexpr const char* kVolumeValue = "VolumeValue";
// The on-screen control scheme the player chose last (0 to 3), kept between runs.
inline constexpr const char* kControlScheme = "ControlScheme";
inline constexpr int kCompletionReward = 1000;

// "Level" + n, "Level_2" + n, "Vehicle" + i: a fixed prefix and the decimal digits of a
// non-negative number.
std::string track_level_key(int n);
std::string pick_drop_level_key(int n);
std::string vehicle_key(int i);

// Only the value 1 marks a level completed or a vehicle owned.
bool is_set(const std::string& key);

// Turns the device's memory size into the device tier (Mainmenu.camfar) and the quality level.
void apply_device_tier();
// The tier a memory size gives: 2 above 5000 MB, 1 above 2050 MB, else 0.
int device_tier_for(int memory_mb);

// Completion: marks the level, shows the balance before the reward in `coins`, then pays.
void pay_completion(const std::string& level_key, engine::CompRef<engine::Text>& coins);

// The level unlock test: button i becomes pressable, and its lock (child 0) goes, where the key
// of level i reads 1.
void open_completed_levels(engine::Array<engine::ObjRef>& buttons, std::string (*level_key)(int));

enum class Purchase { already_owned, cash_short, bought };
// The purchase of vehicle `index` at `price`; writes nothing unless it is bought.
Purchase buy_vehicle(int index, int price);

}  // namespace game
