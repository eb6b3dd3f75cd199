// The place kits, and the level's look from its kit and time of day.
#include "game/level/Kits.h"

#include "game/level/Description.h"

namespace game::level {

using nlohmann::json;

namespace {

// Appending one by one gives an array whatever the names are; a brace list made up of pairs led by
// a string would turn into an object.
json materials(std::initializer_list<const char*> names) {
  json out = json::array();
  for (const char* n : names) out.push_back(n);
  return out;
}

// The kit's defaults with the description's own keys on top.
json merged(const json& defaults, const json& own) {
  // A value that is not an object replaces the defaults whole, so false or a mistyped value
  // reaches the later checks unchanged.
  if (!own.is_object() || !defaults.is_object()) return own;
  json out = defaults;
  // The merge is one level deep: with the city kit, {"spacing": 25} keeps the height [14, 36], but
  // an own "materials" list replaces the kit's list and is not added to it.
  for (auto it = own.begin(); it != own.end(); ++it) out[it.key()] = *it;
  return out;
}

}  // namespace

// Names match exactly. A field that a branch leaves alone keeps the default from Kit, so a kit
// states only what it has.
std::optional<Kit> kit_named(const std::string& name) {
  Kit k;
  if (name == "city") {
    // Pairs led by a string make an object here, while the inner {14, 36} stays an array of two
    // numbers, the [least, most] form.
    k.buildings = {{"spacing", 15}, {"height", {14, 36}}, {"materials", materials({"Building0", "Building1", "Building2", "Building4", "Building5"})}};
    k.trees = {{"count", 10}, {"spread", 20}};
    k.lamps = 32;
    k.shops = true;
    k.backdrop = "skyline";
    k.fog_start = 60, k.fog_end = 240;
  } else if (name == "suburb") {
    k.buildings = {{"spacing", 20}, {"height", {5, 8}}, {"depth", {8, 11}}, {"width", {8, 12}}, {"setback", 5},
                   {"materials", materials({"House0", "House1", "House2", "House3", "House4", "House5"})}};
    k.trees = {{"count", 30}, {"spread", 26}};
    k.gables = true;
    k.lamps = 44;
    k.backdrop = "hills";
    k.fog_start = 90, k.fog_end = 320;
  } else if (name == "highway") {
    k.buildings = {{"spacing", 70}, {"height", {6, 14}}, {"setback", 12}, {"materials", materials({"Building1", "Building4"})}};
    k.trees = {{"count", 16}, {"spread", 40}};
    k.rails = 2;
    k.lamps = 50;
    k.backdrop = "hills";
    k.fog_start = 140, k.fog_end = 450;
  } else if (name == "desert") {
    // Trees are left null, so the desert has some only when the description asks for them, and
    // then without kit defaults beneath.
    k.ground = {{"material", "Sand"}};
    k.buildings = {{"spacing", 40}, {"height", {3, 6}}, {"materials", materials({"Adobe0", "Adobe1"})}};
    k.cacti = true;
    k.backdrop = "dunes";
    k.fog_start = 120, k.fog_end = 400;
  } else if (name == "mountain") {
    k.ground = {{"material", "Meadow"}};
    // Houses keep to the left because Kit puts the cliff's drop on the right, where this kit also
    // has its one rail. A description's own "sides" still wins.
    k.buildings = {{"spacing", 70}, {"height", {5, 9}}, {"materials", materials({"Chalet0", "Chalet1"})}, {"sides", "left"}};
    k.trees = {{"count", 36}, {"spread", 30}};
    k.crown = "Pine";
    k.pines = k.gables = k.cliff = true;
    k.rails = 1;
    k.backdrop = "mountains";
    k.fog_start = 110, k.fog_end = 380;
  } else if (name == "snow") {
    k.ground = {{"material", "SnowGround"}};
    k.buildings = {{"spacing", 28}, {"height", {5, 10}}, {"materials", materials({"Chalet0", "Chalet1"})}};
    k.trees = {{"count", 36}, {"spread", 30}};
    k.crown = "PineSnow";
    k.pines = k.gables = k.banks = true;
    k.lamps = 46;
    k.backdrop = "peaks";
    k.fog_start = 50, k.fog_end = 220;
  } else {
    // read_look turns this into an error at the "kit" key.
    return std::nullopt;
  }
  return k;
}

// The order matters: the description's own values are taken first, the kit's defaults go under
// them, false then becomes null, and the time of day comes last so that it can override the kit's
// fog.
Look read_look(Description& desc) {
  const json& d = desc.d;
  engine::LoadContext& ctx = desc.ctx;
  Look look;
  // A missing key and an explicit null look the same from here on: both take the kit's defaults if
  // there are any.
  look.buildings = d.contains("buildings") ? d["buildings"] : json();
  look.trees = d.contains("trees") ? d["trees"] : json();
  if (d.contains("kit")) {
    auto at = ctx.enter("kit");
    if (!d["kit"].is_string()) ctx.fail("expected a kit name");
    look.kit_name = d["kit"].get<std::string>();
    look.kit = kit_named(look.kit_name);
    if (!look.kit) ctx.fail("unknown kit \"" + d["kit"].get<std::string>() + "\" (city, suburb, highway, desert, mountain, snow)");
    const Kit& kit = *look.kit;
    // Anything but an object (false: none) is the description's own, checked when the ground is laid.
    look.ground = !d.contains("ground") || d["ground"].is_object() ? merged(kit.ground, d.value("ground", json::object())) : d["ground"];
    // Only a missing value or an object is merged; false has to pass by untouched to switch the
    // kit's houses off.
    if (!kit.buildings.is_null() && (look.buildings.is_null() || look.buildings.is_object()))
      look.buildings = merged(kit.buildings, look.buildings.is_null() ? json::object() : look.buildings);
    if (!kit.trees.is_null() && (look.trees.is_null() || look.trees.is_object()))
      look.trees = merged(kit.trees, look.trees.is_null() ? json::object() : look.trees);
    // Two numbers make a JSON array, which is what sky_component tests for before it writes the
    // fog.
    look.fog = {kit.fog_start, kit.fog_end};
  }
  // This must follow the merge. Were false turned into null earlier, the merge would take it for a
  // missing key and bring the kit's houses back.
  if (look.buildings.is_boolean() && !look.buildings.get<bool>()) look.buildings = json();
  if (look.trees.is_boolean() && !look.trees.get<bool>()) look.trees = json();
  if (d.contains("time")) {
    auto at = ctx.enter("time");
    if (!d["time"].is_string()) ctx.fail("expected a time of day");
    const std::string time = d["time"].get<std::string>();
    // Left empty on purpose of the default: "day" is a valid name but sets no sky, and the kit's
    // fog stands.
    if (time == "day") {
    } else if (time == "dusk") {
      // The light stays the scene's: the game dims it itself where its story says so.
      look.sky = "PlaceDusk";
      look.night = true;
    } else if (time == "night") {
      look.sky = "PlaceNight";
      look.ambient = {0.32, 0.34, 0.45, 1};
      look.night = true;
    } else if (time == "snowfall") {
      look.sky = "PlaceSnowfall";
      // Replaces the kit's fog: the snow kit's 50 to 220 becomes 20 to 130. It also gives fog to a
      // level without a kit.
      look.fog = {20, 130};
    } else {
      ctx.fail("unknown time \"" + time + "\" (day, dusk, night, snowfall)");
    }
  }
  return look;
}

}  // namespace game::level
