// The level builder: roads, kerbs, ground, houses, stops, zones, barriers and markers from a compact
// description, registered with the scene loader as the builder "level".
#include "game/core/LevelBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/LoadContext.h"
#include "engine/data/SceneLoader.h"

namespace game {

using nlohmann::json;

namespace {

// Turns a short JSON description of a level into the full tree of objects for the scene loader.
// Builder::run reads kit, time and roads first, then the listed places, which may claim a
// rectangle of ground, and after them plants houses, trees and roadside things where nothing is
// claimed. The shared state is claimed_, the ground's limits and one random sequence, so the order
// of the steps in run decides both what fits and where it lands. Wrong input ends in ctx_.fail,
// and the code after such a call relies on it not returning.
constexpr double kPi = 3.14159265358979323846;
constexpr double kRoadTop = 0.02;   // the road is drawn just above the ground slab it runs on
constexpr double kKerbWidth = 0.3;
constexpr double kKerbHeight = 0.15;
constexpr double kPavementTop = 0.12;
constexpr double kLaneChange = 12.0;  // m a bus takes to move across into the other lane or back

// What a description may ask for. Each bound keeps a hostile or mistyped number from making
// a loop run for ever or planting millions of objects: the level is refused with an error.
constexpr double kMaxMetres = 100000;    // any coordinate or size, either way
constexpr double kMaxRoadLength = 10000; // all of a level's roads together
constexpr std::size_t kMaxRoads = 64;
constexpr std::size_t kMaxRoadPoints = 1000;
constexpr int kMaxTrees = 2000;

// A point or direction on the ground plane. Height is carried separately as a plain number, so
// road geometry here is flat.
struct V2 {
  double x = 0, z = 0;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.z + b.z}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.z - b.z}; }
V2 operator*(V2 a, double k) { return {a.x * k, a.z * k}; }
double dot(V2 a, V2 b) { return a.x * b.x + a.z * b.z; }
double length(V2 a) { return std::sqrt(dot(a, a)); }
V2 normalized(V2 a) {
  const double l = length(a);
  // A vector with no length gets the direction of heading 0 instead of a division by zero.
  return l > 1e-9 ? a * (1.0 / l) : V2{0, 1};
}
// Heading in degrees: 0 faces +z, 90 faces +x.
V2 forward_of(double heading) { return {std::sin(heading * kPi / 180), std::cos(heading * kPi / 180)}; }
// The right hand of a heading: 0 gives +x and 90 gives -z. Offsets, sides of the road and a
// piece's own x axis all follow this sign, so right is positive throughout.
V2 right_of(double heading) { return {std::cos(heading * kPi / 180), -std::sin(heading * kPi / 180)}; }
// The inverse of forward_of, with x before z in atan2 because 0 is +z: {1, 0} gives 90 and {-1, 0}
// gives -90.
double heading_of(V2 d) { return std::atan2(d.x, d.z) * 180 / kPi; }

// Rounds to a thousandth, so 1.23456 comes out as 1.235. Sizes pass through it too, which means a
// size below 0.0005 turns into 0.
double r3(double v) {
  const double r = std::round(v * 1000.0) / 1000.0;
  return r == 0.0 ? 0.0 : r;  // no "-0" in the output
}
json vec3(double x, double y, double z) { return json::array({r3(x), r3(y), r3(z)}); }
json euler_y(double heading) { return vec3(0, heading, 0); }

// The description's own random numbers: the same seed gives the same town on every machine.
class Rng {
 public:
  // Spreads neighbouring seeds far apart before the first draw. The steps below are unsigned
  // 64-bit arithmetic, which wraps the same way everywhere. A change to a constant here moves the
  // random houses and trees of existing levels.
  explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The top 53 bits, as many as a double holds exactly, become a fraction from 0 up to but not
  // including 1. One draw is used even when lo equals hi, so a fixed size does not shift the
  // numbers after it.
  double uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // n must be above 0, since it is the divisor; callers check that their list of roads or
  // materials is not empty first.
  int index(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

struct Road {
  std::vector<V2> pts;
  std::vector<double> cum;  // arc length at each point
  double width = 9;
  double pavement = 3;
  bool kerb = true;
  std::string material = "Road";

  // Needs cum to be filled, which read_roads does before it stores a road.
  double total() const { return cum.back(); }
  // Distance from the centre line to the far edge of the pavement. With the defaults it is 4.5 +
  // 0.3 + 3 = 7.8 m; houses, trees and rails are set out from here.
  double outer() const { return width / 2 + (kerb ? kKerbWidth : 0) + pavement; }
  // Position and heading at arc length s, `offset` metres to the right of the centre line.
  void pose(double s, double offset, V2& at, double& heading) const {
    // An s beyond either end lands on that end, so a house whose middle would lie past the road
    // still gets a position, and the free-ground test decides about it.
    s = std::clamp(s, 0.0, total());
    std::size_t i = 0;
    while (i + 2 < pts.size() && s > cum[i + 1]) ++i;
    // i is now the piece that holds s; exactly on a bend it is still the piece before. For points
    // (0,0), (0,50), (40,50), s = 60 falls on the second piece: heading 90, 10 m along it, at
    // (10,50). An offset of 2 then moves it to (10,48).
    const V2 d = normalized(pts[i + 1] - pts[i]);
    heading = heading_of(d);
    at = pts[i] + d * (s - cum[i]) + right_of(heading) * offset;
  }
};

// An oriented rectangle on the ground, for keeping houses and trees off everything else.
struct Footprint {
  // The centre of the rectangle.
  V2 c;
  double heading = 0, hw = 0, hl = 0;  // half sizes across (x) and along (z) the heading
  bool road = false;                   // a road's own strip: roadside props may stand on its pavement
};

// What a place looks like where the description does not say: its ground, houses, trees, roadside
// and sky. The description's own "ground", "buildings" and "trees" keys win over these, key by key.
struct Kit {
  // Laid under the description's ground keys by merged, so a kit names just what differs from the
  // defaults ground() has, such as the material.
  json ground = json::object();
  json buildings;  // null: none
  json trees;      // null: none
  std::string crown = "Leaves";
  bool pines = false;     // tall narrow crowns
  bool gables = false;    // pitched roofs
  double lamps = 0;       // metres between street lamps, 0: none
  int rails = 0;          // guard rails beside the road: 0 none, 1 right side, 2 both
  bool cliff = false;     // rock walls on the left, the drop behind the rail on the right
  bool cacti = false;     // cacti and rocks scattered in the sand
  bool banks = false;     // snow banks along the pavements
  bool shops = false;     // shopfronts on the ground storeys
  std::string backdrop;   // the far land round the horizon
  double fog_start = 0, fog_end = 0;  // metres; 0: the camera's far clip sets the fog
};

json materials(std::initializer_list<const char*> names) {
  json out = json::array();
  for (const char* n : names) out.push_back(n);
  return out;
}

// Returns nothing for an unknown name, which read_kit turns into an error. Keys a kit leaves out
// fall to the defaults of buildings() and trees(): the city sets no depth, so its houses are 8 to
// 14 m deep.
std::optional<Kit> kit_named(const std::string& name) {
  Kit k;
  if (name == "city") {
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
    k.ground = {{"material", "Sand"}};
    k.buildings = {{"spacing", 40}, {"height", {3, 6}}, {"materials", materials({"Adobe0", "Adobe1"})}};
    k.cacti = true;
    k.backdrop = "dunes";
    k.fog_start = 120, k.fog_end = 400;
  } else if (name == "mountain") {
    k.ground = {{"material", "Meadow"}};
    // Houses keep to the left because rails = 1 puts the guard rail on the right, where the drop
    // is.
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
    return std::nullopt;
  }
  return k;
}

// The kit's defaults with the description's own keys on top.
json merged(const json& defaults, const json& own) {
  if (!own.is_object() || !defaults.is_object()) return own;
  json out = defaults;
  // The merge is one level deep: a key in the description replaces the kit's value whole.
  // {"spacing": 40} on the snow kit changes the spacing and keeps the height range of 5 to 10.
  for (auto it = own.begin(); it != own.end(); ++it) out[it.key()] = *it;
  return out;
}

// A resolved position, whichever way the description gave it. `road` is set for places given by
// "s" and stays empty for "at", even when that point lies on a road; stop and zone behave
// differently by it.
struct Place {
  V2 at;
  double y = 0;
  double heading = 0;
  std::optional<int> road;  // set when the place is on a road
};

// Good for one run: roads, claims and pools pile up in its fields. It keeps references to the
// description and the context, so both must outlive it.
class Builder {
 public:
  Builder(const json& d, engine::LoadContext& ctx) : d_(d), ctx_(ctx) {}

  json run() {
    json out = json::object();
    // These keys belong to the level object itself and pass through as they are; the other keys
    // are instructions and do not reach the output.
    for (const char* k : {"name", "tag", "active", "position", "rotation", "scale", "components", "comment"})
      if (d_.contains(k)) out[k] = d_[k];
    // Checked before any work, so a mistyped key is refused instead of being silently left out of
    // the level.
    for (auto it = d_.begin(); it != d_.end(); ++it) check_key(it.key());

    std::uint64_t seed = 1;
    if (d_.contains("seed")) {
      auto at = ctx_.enter("seed");
      seed = ctx_.number<std::uint32_t>(d_["seed"]);
    }
    // One sequence serves the whole level. Houses draw from it first, then trees, then the
    // roadside, so an extra draw in one step moves what the later steps plant.
    rng_.emplace(seed);
    seed_ = seed;
    read_kit();
    // Must come before the lists below, because a place given by "s" is worked out on a road
    // already read.
    read_roads();

    json kids = json::array();
    if (d_.contains("children")) {
      auto at = ctx_.enter("children");
      if (!d_["children"].is_array()) ctx_.fail("\"children\" must be an array");
      // Hand-written children come first and claim no ground. A "clear" entry is the way to keep
      // houses off them.
      for (auto& c : d_["children"]) kids.push_back(c);
    }
    // Every placed thing first claims its ground, so the houses and trees planted after keep off it.
    json stops = list("stops", [&](const json& j, Place p) { return stop(j, p); });
    json zones = list("zones", [&](const json& j, Place p) { return zone(j, p); });
    json barriers = list("barriers", [&](const json& j, Place p) { return barrier(j, p); });
    json starts = list("starts", [&](const json& j, Place p) { return marker(j, p, "Start"); });
    json spots = list("spots", [&](const json& j, Place p) { return marker(j, p, "Spot"); });
    json placed = list("instances", [&](const json& j, Place p) { return instance(j, p); });
    // Called for its claims alone; the nulls it returns are dropped.
    list("clear", [&](const json& j, Place p) { return clear(j, p); });
    // Points made from the bends come ahead of the listed waypoints in the same group.
    json ways = bends();
    for (auto& w : list("waypoints", [&](const json& j, Place p) { return waypoint(j, p); })) ways.push_back(w);

    // Sets the ground's limits, which free, roadside_free and bounds read. It has to run before
    // the planting and before bounds, or nothing would be kept away from the edge.
    if (auto g = ground(); !g.is_null()) kids.push_back(g);
    // Building the pieces also claims the roads' strips, so this must stay ahead of houses and
    // trees. The display looks up the group by the name "Roads".
    if (!roads_.empty()) kids.push_back(group("Roads", road_pieces()));
    if (!stops.empty()) kids.push_back(group("Stops", stops));
    // Houses take their ground before the trees, which then fill what is left.
    if (!buildings_.is_null()) kids.push_back(group("Buildings", buildings()));
    if (!trees_.is_null()) kids.push_back(group("Trees", trees()));
    if (kit_) {
      // roadside also fills pools_, so the pools can be tested and added only after it.
      if (json p = roadside(); !p.empty()) kids.push_back(group("Roadside", p));
      if (!pools_.empty()) kids.push_back(group("LampLight", pools_));
    }
    if (!zones.empty()) kids.push_back(group("Zones", zones));
    if (json b = bounds(); !b.empty()) kids.push_back(group("Bounds", b));
    if (!barriers.empty()) kids.push_back(group("Barriers", barriers));
    if (!starts.empty()) kids.push_back(group("Starts", starts));
    if (!spots.empty()) kids.push_back(group("Spots", spots));
    if (!placed.empty()) kids.push_back(group("Placed", placed));
    if (!roads_.empty()) kids.push_back(group("Streets", streets()));
    if (!ways.empty()) kids.push_back(group("Waypoints", ways));
    out["children"] = std::move(kids);
    // The sky component joins the components copied from the description. It is written when a
    // time other than day set a sky, or when a kit or the snowfall set the fog; without either the
    // scene's own sky and fog are left alone.
    if (!sky_.empty() || fog_.is_array()) {
      if (!out.contains("components")) out["components"] = json::array();
      json sky = {{"type", "LevelSky"}};
      if (!sky_.empty()) sky["sky"] = sky_;
      if (ambient_.is_array()) sky["ambient"] = ambient_;
      if (fog_.is_array()) sky["fog"] = fog_;
      // The value is the name of the group added above, and is left out when no pool was made, so
      // that it does not point at nothing.
      if (!pools_.empty()) sky["lights"] = "LampLight";
      if (kit_ && !kit_->backdrop.empty()) sky["backdrop"] = kit_->backdrop;
      out["components"].push_back(sky);
    }
    return out;
  }

 private:
  // ---- reading ----

  void check_key(const std::string& k) {
    // A new level key has to be listed here as well as read somewhere, or levels that use it are
    // refused.
    static const std::vector<std::string> known{
        "build", "name",   "tag",       "active", "position", "rotation", "scale",  "components", "comment",
        "seed",  "children", "road",    "roads",  "ground",   "bounds",   "buildings", "trees",   "stops",
        "zones", "barriers", "starts",  "spots",  "instances", "clear", "bends", "waypoints", "kit",
        "time"};
    if (std::find(known.begin(), known.end(), k) == known.end()) {
      auto at = ctx_.enter(k);
      ctx_.fail("unknown level key \"" + k + "\"");
    }
  }

  double number_or(const json& j, const char* key, double fallback) {
    if (!j.contains(key)) return fallback;
    auto at = ctx_.enter(key);
    // Going through metres applies the same limit to degrees and seconds, as in "turn" or
    // "walk_seconds".
    return metres(j[key]);
  }
  double metres(const json& v) {
    if (!v.is_number()) ctx_.fail("expected a number");
    const double x = ctx_.number<double>(v);
    if (std::fabs(x) > kMaxMetres) ctx_.fail("number out of range (at most " + std::to_string(int(kMaxMetres)) + " either way)");
    return x;
  }
  double positive_or(const json& j, const char* key, double fallback, const char* what) {
    const double x = number_or(j, key, fallback);
    // Written as "not above 0" so that a value that is not a number would be refused along with 0
    // and negatives. The spacing of houses is checked this way.
    if (!(x > 0)) {
      auto at = ctx_.enter(key);
      ctx_.fail(std::string(what) + " must be above 0");
    }
    return x;
  }
  std::string text_or(const json& j, const char* key, const std::string& fallback) {
    if (!j.contains(key)) return fallback;
    auto at = ctx_.enter(key);
    if (!j[key].is_string()) ctx_.fail("expected a text");
    return j[key].get<std::string>();
  }
  // Reads [least, most]. Equal ends are allowed and give a fixed value: [6, 6] makes each house 6
  // m high. Since least is above 0 and most is not smaller, neither can be 0.
  std::pair<double, double> range_or(const json& j, const char* key, std::pair<double, double> fallback) {
    if (!j.contains(key)) return fallback;
    auto at = ctx_.enter(key);
    const json& r = j[key];
    if (!r.is_array() || r.size() != 2 || !r[0].is_number() || !r[1].is_number() || r[0] > r[1])
      ctx_.fail("expected [least, most]");
    const std::pair<double, double> out{metres(r[0]), metres(r[1])};
    if (!(out.first > 0)) ctx_.fail("expected [least, most], both above 0");
    return out;
  }
  V2 point(const json& p) {
    if (!p.is_array() || (p.size() != 2 && p.size() != 3)) ctx_.fail("expected [x, z] or [x, y, z]");
    for (auto& v : p)
      if (!v.is_number()) ctx_.fail("expected numbers");
    // With three numbers the middle one, the height, is dropped here. place() reads it again for
    // "at"; road points do without it.
    return p.size() == 2 ? V2{metres(p[0]), metres(p[1])} : V2{metres(p[0]), metres(p[2])};
  }

  // "kit" sets the defaults of a place; "time" its sky and light ("day" by default).
  void read_kit() {
    // Null stands for "not given" from here on, for a missing key and a written null alike.
    buildings_ = d_.contains("buildings") ? d_["buildings"] : json();
    trees_ = d_.contains("trees") ? d_["trees"] : json();
    if (d_.contains("kit")) {
      auto at = ctx_.enter("kit");
      if (!d_["kit"].is_string()) ctx_.fail("expected a kit name");
      kit_name_ = d_["kit"].get<std::string>();
      kit_ = kit_named(kit_name_);
      if (!kit_) ctx_.fail("unknown kit \"" + d_["kit"].get<std::string>() + "\" (city, suburb, highway, desert, mountain, snow)");
      if (!d_.contains("ground") || d_["ground"].is_object()) ground_ = merged(kit_->ground, d_.value("ground", json::object()));
      // The kit's houses come in when the description says nothing or gives an object to lay on
      // top. A plain false is left as it is, and the check further down turns it into none.
      if (!kit_->buildings.is_null() && (buildings_.is_null() || buildings_.is_object())) buildings_ = merged(kit_->buildings, buildings_.is_null() ? json::object() : buildings_);
      if (!kit_->trees.is_null() && (trees_.is_null() || trees_.is_object())) trees_ = merged(kit_->trees, trees_.is_null() ? json::object() : trees_);
      // Set before "time" is read, so that snowfall can replace the kit's fog with its own, much
      // closer one.
      fog_ = {kit_->fog_start, kit_->fog_end};
    }
    // From here null means no houses and run skips the step. Other wrong values, such as true or a
    // text, stay and are refused in buildings().
    if (buildings_.is_boolean() && !buildings_.get<bool>()) buildings_ = json();
    if (trees_.is_boolean() && !trees_.get<bool>()) trees_ = json();
    if (d_.contains("time")) {
      auto at = ctx_.enter("time");
      if (!d_["time"].is_string()) ctx_.fail("expected a time of day");
      const std::string time = d_["time"].get<std::string>();
      if (time == "day") {
      } else if (time == "dusk") {
        // The light stays the scene's: the game dims it itself where its story says so.
        sky_ = "PlaceDusk";
        // Dusk counts as dark for the street lamps: their heads are lit and pools of light are
        // laid. ambient_ stays null, so run writes no ambient.
        night_ = true;
      } else if (time == "night") {
        sky_ = "PlaceNight";
        // Ambient light is written for night alone, so the other times keep what the scene has.
        ambient_ = {0.32, 0.34, 0.45, 1};
        night_ = true;
      } else if (time == "snowfall") {
        sky_ = "PlaceSnowfall";
        // Overrides the fog of whichever kit was read above. night_ stays false, so lamps are
        // unlit in a snowfall.
        fog_ = {20, 130};
      } else {
        ctx_.fail("unknown time \"" + time + "\" (day, dusk, night, snowfall)");
      }
    }
  }

  void read_roads() {
    auto read_one = [&](const json& r) {
      if (!r.is_object()) ctx_.fail("a road is an object with \"points\"");
      Road road;
      {
        auto at = ctx_.enter("points");
        if (!r.contains("points") || !r["points"].is_array() || r["points"].size() < 2)
          ctx_.fail("a road needs \"points\": two or more [x, z]");
        if (r["points"].size() > kMaxRoadPoints)
          ctx_.fail("a road has at most " + std::to_string(kMaxRoadPoints) + " points");
        for (std::size_t i = 0; i < r["points"].size(); ++i) {
          auto at_i = ctx_.enter(i);
          road.pts.push_back(point(r["points"][i]));
          // Two points in one spot would give a piece without a direction, and roadside_free
          // divides by the squared length of a piece.
          if (i > 0 && length(road.pts[i] - road.pts[i - 1]) < 0.01) ctx_.fail("two road points in the same place");
        }
      }
      road.width = number_or(r, "width", 9);
      road.pavement = number_or(r, "pavement", 3);
      // 0 is a legal pavement: no pavement boxes are built, and the lamps stand 0.8 m outside the
      // road's edge.
      if (road.pavement < 0) {
        auto at = ctx_.enter("pavement");
        ctx_.fail("a pavement's width must be 0 or more");
      }
      road.material = text_or(r, "material", "Road");
      if (r.contains("kerb")) {
        auto at = ctx_.enter("kerb");
        if (!r["kerb"].is_boolean()) ctx_.fail("expected true or false");
        road.kerb = r["kerb"].get<bool>();
      }
      for (auto it = r.begin(); it != r.end(); ++it)
        if (it.key() != "points" && it.key() != "width" && it.key() != "pavement" && it.key() != "material" &&
            it.key() != "kerb" && it.key() != "comment") {
          auto at = ctx_.enter(it.key());
          ctx_.fail("unknown road key \"" + it.key() + "\"");
        }
      if (road.width <= 0) ctx_.fail("a road's width must be above 0");
      // cum[i] is the distance along the road to point i: (0,0), (0,30), (40,30) give 0, 30, 70.
      // pose, bends and the planting loops all measure by it.
      road.cum.push_back(0);
      for (std::size_t i = 1; i < road.pts.size(); ++i)
        road.cum.push_back(road.cum.back() + length(road.pts[i] - road.pts[i - 1]));
      // The sum runs over all roads of the level. It limits how many steps the loops that walk
      // along the roads for houses, lamps and banks can take.
      road_length_ += road.total();
      if (road_length_ > kMaxRoadLength)
        ctx_.fail("the level's roads are longer than " + std::to_string(int(kMaxRoadLength)) + " m together");
      if (roads_.size() >= kMaxRoads) ctx_.fail("a level has at most " + std::to_string(kMaxRoads) + " roads");
      roads_.push_back(std::move(road));
    };
    // Read first, so with both keys present "road" is number 0 and the entries of "roads" count
    // from 1. Those are the numbers that "road": k in a place and "roads" in buildings refer to.
    if (d_.contains("road")) {
      auto at = ctx_.enter("road");
      read_one(d_["road"]);
    }
    if (d_.contains("roads")) {
      auto at = ctx_.enter("roads");
      if (!d_["roads"].is_array()) ctx_.fail("\"roads\" must be an array");
      for (std::size_t i = 0; i < d_["roads"].size(); ++i) {
        auto at_i = ctx_.enter(i);
        read_one(d_["roads"][i]);
      }
    }
  }

  // Resolves either form of a place to a position and heading: "at" gives them outright, "s" takes
  // them from a road. Extra turn and lift are added to both.
  Place place(const json& j) {
    Place p;
    if (j.contains("at")) {
      auto at = ctx_.enter("at");
      p.at = point(j["at"]);
      if (j["at"].size() == 3) p.y = metres(j["at"][1]);
      p.heading = number_or(j, "heading", 0);
      if (j.contains("s")) ctx_.fail("a place is either \"at\" or \"s\", not both");
    } else if (j.contains("s")) {
      // Without a "road" key the place is on road 0, which fails below if the level has no roads.
      int k = 0;
      if (j.contains("road")) {
        auto at = ctx_.enter("road");
        k = ctx_.number<int>(j["road"]);
      }
      if (k < 0 || k >= static_cast<int>(roads_.size())) {
        auto at = ctx_.enter(j.contains("road") ? "road" : "s");
        ctx_.fail("no road " + std::to_string(k) + " in this level");
      }
      const double s = number_or(j, "s", 0);
      // The small allowance accepts an s written as the road's exact length when the summed length
      // came out a rounding error shorter. pose clamps it back.
      if (s < 0 || s > roads_[static_cast<std::size_t>(k)].total() + 1e-6) {
        auto at = ctx_.enter("s");
        ctx_.fail("s is past the road's ends (0 to " + std::to_string(r3(roads_[static_cast<std::size_t>(k)].total())) + ")");
      }
      // The heading comes from the road piece at s, so something placed this way faces along the
      // road until "turn" changes it.
      roads_[static_cast<std::size_t>(k)].pose(s, number_or(j, "offset", 0), p.at, p.heading);
      p.road = k;
    } else {
      ctx_.fail("a place needs \"at\": [x, z] or \"s\": metres along a road");
    }
    // Added after the offset was applied, so turning a thing does not move it: at offset 3 with
    // turn 180 it stays on the right and faces back.
    p.heading += number_or(j, "turn", 0);
    p.y += number_or(j, "lift", 0);
    return p;
  }

  // The keys each list's entries may have besides a place; copies placed by "instances" take any.
  static const std::vector<std::string>* own_keys(const std::string& list) {
    // A list without an entry here, as "instances", yields null and its keys are not checked. A
    // new key for a checked list must be added here too.
    static const std::map<std::string, std::vector<std::string>> keys{
        {"stops", {"name", "side"}},  {"zones", {"name", "tag", "size", "look"}}, {"barriers", {"name", "length"}},
        {"starts", {"name"}},         {"spots", {"name"}},                        {"clear", {"size"}},
        {"waypoints", {"name"}}};
    auto it = keys.find(list);
    return it == keys.end() ? nullptr : &it->second;
  }

  template <class F>
  json list(const char* key, F make) {
    static const std::vector<std::string> place_keys{"at", "heading", "s", "offset", "road", "turn", "lift", "comment"};
    json out = json::array();
    // A missing list is an empty array, and run then adds no group for it.
    if (!d_.contains(key)) return out;
    auto at = ctx_.enter(key);
    if (!d_[key].is_array()) ctx_.fail(std::string("\"") + key + "\" must be an array");
    for (std::size_t i = 0; i < d_[key].size(); ++i) {
      auto at_i = ctx_.enter(i);
      const json& j = d_[key][i];
      if (!j.is_object()) ctx_.fail("expected an object");
      if (const auto* allowed = own_keys(key))
        for (auto it = j.begin(); it != j.end(); ++it)
          if (std::find(allowed->begin(), allowed->end(), it.key()) == allowed->end() &&
              std::find(place_keys.begin(), place_keys.end(), it.key()) == place_keys.end()) {
            auto at_k = ctx_.enter(it.key());
            ctx_.fail("unknown key \"" + it.key() + "\" in " + key);
          }
      // Set before make is called, because default names, the choice of a stop's landmark and the
      // names of walkers are taken from it.
      index_ = static_cast<int>(i);
      out.push_back(make(j, place(j)));
    }
    return out;
  }

  std::string name_or(const json& j, const std::string& fallback) {
    // The number is the entry's position in its own list, counting from 0. A zone's default is its
    // tag, so a Pick zone listed fourth is "Pick3", even if it is the first Pick.
    return text_or(j, "name", fallback + std::to_string(index_));
  }

  // ---- pieces ----

  static json renderer(const std::string& shape, const std::string& material, json size) {
    return {{"type", "Renderer"}, {"shape", shape}, {"material", material}, {"size", std::move(size)}};
  }
  // `center` is relative to the object. Pieces placed by their middle pass 0; objects that stand
  // on the ground pass half their height, so the box starts at their feet.
  static json collider(json size, json center, bool trigger) {
    json c = {{"type", "BoxCollider"}, {"size", std::move(size)}, {"center", std::move(center)}};
    if (trigger) c["trigger"] = true;
    return c;
  }
  // y is the height of the piece's middle, as shapes are centred on their object. A slab that
  // should rest on the ground needs half its thickness.
  static json piece(const std::string& name, V2 at, double y, double heading, json components) {
    return {{"name", name}, {"position", vec3(at.x, y, at.z)}, {"rotation", euler_y(heading)},
            {"components", std::move(components)}};
  }
  static json group(const std::string& name, json children) { return {{"name", name}, {"children", std::move(children)}}; }

  // Records ground without testing it: two listed things may overlap, since their places were
  // asked for. Only what is planted afterwards gives way. hw and hl are half sizes, across and
  // along the heading.
  void claim(V2 c, double heading, double hw, double hl, bool road = false) { claimed_.push_back({c, heading, hw, hl, road}); }

  json ground() {
    // A level without roads gets ground only when it asks for it.
    if (roads_.empty() && !d_.contains("ground")) return nullptr;
    json g = kit_ ? ground_ : d_.value("ground", json::object());
    if (g.is_boolean() && !g.get<bool>()) return nullptr;
    auto at = ctx_.enter("ground");
    if (!g.is_object()) ctx_.fail("\"ground\" is an object or false");
    const double margin = number_or(g, "margin", 60);
    if (margin < 0) {
      auto at_m = ctx_.enter("margin");
      ctx_.fail("a ground's margin must be 0 or more");
    }
    // The size used when there are no roads: a 20 m square round the origin, which the default
    // margin of 60 grows to 140 m. The first road point replaces it.
    V2 lo{-10, -10}, hi{10, 10};
    bool first = true;
    for (auto& r : roads_)
      for (auto& p : r.pts) {
        lo = first ? p : V2{std::min(lo.x, p.x), std::min(lo.z, p.z)};
        hi = first ? p : V2{std::max(hi.x, p.x), std::max(hi.z, p.z)};
        first = false;
      }
    ground_lo_ = lo - V2{margin, margin};
    ground_hi_ = hi + V2{margin, margin};
    has_ground_ = true;
    const V2 c = (ground_lo_ + ground_hi_) * 0.5;
    const V2 size = ground_hi_ - ground_lo_;
    const std::string mat = text_or(g, "material", "Grass");
    // The slab is 1 m thick with its middle at -0.5, which puts its top at 0, the height the other
    // pieces are reckoned from. It is solid, while the lanes drawn over it are not.
    return piece("Ground", c, -0.5, 0,
                 json::array({renderer("box", mat, vec3(size.x, 1, size.z)), collider(vec3(size.x, 1, size.z), vec3(0, 0, 0), false)}));
  }

  // Points `d` metres right of the centre line (left when negative), mitred at the bends.
  static std::vector<V2> offset_line(const Road& r, double d) {
    std::vector<V2> out;
    const std::size_t n = r.pts.size();
    for (std::size_t i = 0; i < n; ++i) {
      // At the two ends there is one piece to go by, so its own right hand is used for both
      // directions. One point comes out for each road point, and the line's piece i runs beside
      // the road's piece i.
      const V2 in = i > 0 ? right_of(heading_of(r.pts[i] - r.pts[i - 1])) : right_of(heading_of(r.pts[1] - r.pts[0]));
      const V2 outv = i + 1 < n ? right_of(heading_of(r.pts[i + 1] - r.pts[i])) : in;
      const V2 m = normalized(in + outv);
      // The cosine of half the turn. At a 90 degree bend it is 0.707, so an offset of 4.65 puts
      // the corner 6.58 m out along the mitre, and both sides then run exactly 4.65 m from the
      // centre line.
      const double cosine = std::max(dot(m, in), 0.35);  // very sharp bends get a shorter mitre
      out.push_back(r.pts[i] + m * (d / cosine));
    }
    return out;
  }

  static json strip(const std::string& name, V2 a, V2 b, double y, double width, double height, const std::string& mat,
                    bool solid) {
    // The box is as long as the gap between a and b, stands at their midpoint and is turned so
    // that its z axis runs from a to b. For (0,0) and (0,20) that is length 20 at (0,10), heading
    // 0.
    const double len = length(b - a);
    json comps = json::array({renderer("box", mat, vec3(width, height, len))});
    if (solid) comps.push_back(collider(vec3(width, height, len), vec3(0, 0, 0), false));
    return piece(name, (a + b) * 0.5, y, heading_of(b - a), std::move(comps));
  }

  // Each road as one street, for what moves along it: its centre line and widths.
  json streets() {
    json out = json::array();
    // A place's traffic speed: slow in town, quicker out of it, quickest on the highway.
    const double speed = kit_name_ == "highway" ? 16 : (kit_name_ == "desert" || kit_name_ == "mountain" || kit_name_ == "snow") ? 13 : 10;
    // The points are the bare centre line at height 0; lanes are left to whoever reads the street,
    // with the widths given beside them.
    for (std::size_t k = 0; k < roads_.size(); ++k) {
      const Road& r = roads_[k];
      json pts = json::array();
      for (const V2& p : r.pts) pts.push_back(vec3(p.x, 0, p.z));
      out.push_back({{"name", "Street" + std::to_string(k)},
                     {"components", json::array({{{"type", "Street"}, {"points", pts}, {"width", r.width},
                                                  {"pavement", r.pavement}, {"kerb", r.kerb}, {"speed", speed}}})}});
    }
    return out;
  }

  json road_pieces() {
    json out = json::array();
    for (std::size_t k = 0; k < roads_.size(); ++k) {
      const Road& r = roads_[k];
      json parts = json::array();
      for (std::size_t i = 0; i + 1 < r.pts.size(); ++i) {
        // The middle lies 0.03 below 0 and the box is 0.1 high, so its top is at 0.02. The display
        // finds these pieces by a name starting with "Lane" and reads the road's width from size x
        // and its length from size z, so keep the names and the order of the sizes.
        parts.push_back(strip("Lane" + std::to_string(i), r.pts[i], r.pts[i + 1], kRoadTop - 0.05, r.width, 0.1,
                              r.material, false));
        // Claimed longer than the piece by outer() at both ends, so the corner of a bend is
        // covered too: a 20 m piece of a default road claims 10 + 7.8 m each way. The flag lets
        // roadside things stand on this strip.
        claim((r.pts[i] + r.pts[i + 1]) * 0.5, heading_of(r.pts[i + 1] - r.pts[i]), r.outer(),
              length(r.pts[i + 1] - r.pts[i]) / 2 + r.outer(), true);
      }
      // Round joints fill the wedge that two straight pieces leave at a bend.
      for (std::size_t i = 1; i + 1 < r.pts.size(); ++i)
        parts.push_back(piece("Bend" + std::to_string(i), r.pts[i], kRoadTop - 0.05, 0,
                              json::array({renderer("cylinder", r.material, vec3(r.width, 0.1, r.width))})));
      for (int side : {1, -1}) {
        const std::string sname = side > 0 ? "Right" : "Left";
        if (r.kerb) {
          // The line runs through the kerb's middle: 4.5 + 0.15 = 4.65 m from the centre on a 9 m
          // road. side turns it to the left with a minus sign.
          auto line = offset_line(r, side * (r.width / 2 + kKerbWidth / 2));
          for (std::size_t i = 0; i + 1 < line.size(); ++i)
            parts.push_back(strip("Kerb" + sname + std::to_string(i), line[i], line[i + 1], kKerbHeight / 2,
                                  kKerbWidth, kKerbHeight, "Kerb", true));
        }
        if (r.pavement > 0) {
          // Starts where the kerb ends, or at the lane's edge without one. On a default road the
          // middle is at 4.5 + 0.3 + 1.5 = 6.3 m, and the pavement's top lies 3 cm below the
          // kerb's.
          auto line = offset_line(r, side * (r.width / 2 + (r.kerb ? kKerbWidth : 0) + r.pavement / 2));
          for (std::size_t i = 0; i + 1 < line.size(); ++i)
            parts.push_back(strip("Pavement" + sname + std::to_string(i), line[i], line[i + 1], kPavementTop / 2,
                                  r.pavement, kPavementTop, "Pavement", true));
        }
      }
      out.push_back(group("Road" + std::to_string(k), std::move(parts)));
    }
    return out;
  }

  json stop(const json& j, Place p) {
    const std::string side = text_or(j, "side", "right");
    if (side != "right" && side != "left") {
      auto at = ctx_.enter("side");
      ctx_.fail("a stop's side is \"right\" or \"left\"");
    }
    double heading = p.heading;
    V2 at = p.at;
    if (p.road) {
      // On a road place the stop stands on the pavement, its open side to the road.
      const Road& r = roads_[static_cast<std::size_t>(*p.road)];
      // On a default road 4.5 + 0.3 + 1.65 = 6.45 m from the centre. A pavement narrower than 2 m,
      // or none, is reckoned as 2 so the stop does not slide towards the lane.
      const double lateral = r.width / 2 + (r.kerb ? kKerbWidth : 0) + std::max(r.pavement, 2.0) * 0.55;
      const double sgn = side == "right" ? 1 : -1;
      at = p.at + right_of(p.heading) * (sgn * lateral);
      // Half a turn makes the stop's +x point away from the road on the left as well, so the parts
      // below need one set of coordinates. The move to the side above had to use the unturned
      // heading.
      if (side == "left") heading += 180;
    }
    // Claims 5 m across by 9 m along, room for the shelter and the sign pole beyond its end.
    claim(at, heading, 2.5, 4.5);
    // In the stop's frame +x points away from the road and +z along it.
    const double y0 = p.road ? kPavementTop : 0.0;
    json parts = json::array();
    // Places one part by its middle, in the shelter's own frame; the shelter object then lifts all
    // parts together onto the pavement.
    auto box = [&](const std::string& name, double x, double y, double z, double sx, double sy, double sz,
                   const std::string& mat) {
      parts.push_back({{"name", name}, {"position", vec3(x, y, z)}, {"components", json::array({renderer("box", mat, vec3(sx, sy, sz))})}});
    };
    box("Roof", 0.1, 2.7, 0, 2.4, 0.12, 4.4, "ShelterFrame");
    // The panes stop short of the roof's underside (2.64 m), held in the frame, not through it.
    box("Back", 1.15, 1.3, 0, 0.08, 2.4, 4.2, "ShelterGlass");
    box("SideFront", 0.3, 1.3, 2.1, 1.6, 2.4, 0.08, "ShelterGlass");
    box("SideBack", 0.3, 1.3, -2.1, 1.6, 2.4, 0.08, "ShelterGlass");
    // Fills the gap between glass and roof: the panes end at 1.3 + 1.2 = 2.5 m and the rail
    // reaches from 2.5 to 2.64, the roof's underside.
    box("Rail", 1.15, 2.57, 0, 0.1, 0.14, 4.3, "ShelterFrame");
    box("PostFront", -0.95, 1.35, 2.1, 0.12, 2.7, 0.12, "ShelterFrame");
    box("PostBack", -0.95, 1.35, -2.1, 0.12, 2.7, 0.12, "ShelterFrame");
    // A slatted bench on two metal frames, its back against the rear pane.
    box("Bench", 0.62, 0.45, 0, 0.2, 0.05, 2.8, "Bench");
    box("BenchSlat", 0.86, 0.45, 0, 0.2, 0.05, 2.8, "Bench");
    box("BenchBack", 1.04, 0.74, 0, 0.05, 0.26, 2.8, "Bench");
    box("BenchLegFront", 0.78, 0.21, 1.2, 0.5, 0.42, 0.05, "ShelterFrame");
    box("BenchLegBack", 0.78, 0.21, -1.2, 0.5, 0.42, 0.05, "ShelterFrame");
    box("SignPole", -0.9, 1.4, 3.2, 0.1, 2.8, 0.1, "ShelterFrame");
    box("SignPlate", -0.9, 2.7, 3.2, 0.06, 0.7, 0.7, "StopSign");
    // The one collider stands along the back pane. The side panes, posts, bench and sign have
    // none, so the shelter can be walked into from the open side.
    json shelter = {{"name", "Shelter"}, {"position", vec3(0, y0, 0)}, {"children", std::move(parts)},
                    {"components", json::array({collider(vec3(0.3, 2.6, 4.2), vec3(1.15, 1.3, 0), false)})}};
    json kids = json::array({shelter});
    if (kit_) {
      // Behind the shelter, away from the road: something to tell this stop from the others.
      claim(at + right_of(heading) * 4.8, heading, 2.6, 2.6);
      // Neighbouring entries get different landmarks, repeating after five: with seed 1 the first
      // stop has number 1, the fountain, and the fifth has 0, the clock tower. The claim above
      // uses the same 4.8 m as landmark does.
      kids.push_back(landmark(static_cast<int>((seed_ + static_cast<std::uint64_t>(index_)) % 5)));
    }
    json out = {{"name", name_or(j, "Stop")}, {"position", vec3(at.x, 0, at.z)}, {"rotation", euler_y(heading)},
                {"children", std::move(kids)}};
    return out;
  }

  // One of five landmarks, in the stop's frame (+x away from the road).
  static json landmark(int kind) {
    json parts = json::array();
    // y is the part's middle. The parts are drawn shapes without colliders.
    auto part = [&](const std::string& name, const std::string& shape, const std::string& mat, double y, json size) {
      parts.push_back({{"name", name}, {"position", vec3(0, y, 0)}, {"components", json::array({renderer(shape, mat, std::move(size))})}});
    };
    std::string name;
    switch (kind) {
      case 0:
        name = "ClockTower";
        part("Column", "box", "Stone", 4.5, vec3(1.6, 9, 1.6));
        // 0.1 m wider than the column, so its faces stand 5 cm out on each side instead of lying
        // in the same plane as the stone.
        part("Clock", "box", "ClockFace", 7.4, vec3(1.7, 1.3, 1.7));
        part("Cap", "box", "RoofTile", 9.3, vec3(2.1, 0.7, 2.1));
        break;
      case 1:
        name = "Fountain";
        part("Basin", "cylinder", "Stone", 0.3, vec3(4.2, 0.6, 4.2));
        // Its top is at 0.65, just over the basin's rim at 0.6, and it is narrower than the basin,
        // so a ring of stone shows round the water.
        part("Pool", "cylinder", "Water", 0.62, vec3(3.7, 0.06, 3.7));
        part("Spout", "cylinder", "Stone", 1.2, vec3(0.5, 2.2, 0.5));
        part("Spray", "sphere", "Water", 2.4, vec3(1.6, 0.9, 1.6));
        break;
      case 2:
        name = "Statue";
        part("Plinth", "box", "Stone", 0.8, vec3(2, 1.6, 2));
        part("Figure", "capsule", "Gold", 2.9, vec3(0.9, 2.6, 0.9));
        break;
      case 3:
        name = "Kiosk";
        part("Booth", "box", "Building3", 1.1, vec3(2.4, 2.2, 2.4));
        part("Awning", "box", "Barrier", 2.35, vec3(3.0, 0.16, 3.0));
        part("Flag", "box", "StopSign", 3.6, vec3(0.08, 1.2, 1.0));
        break;
      default:
        name = "Column";
        part("Pillar", "cylinder", "Poster", 2.0, vec3(1.5, 4, 1.5));
        part("Top", "cylinder", "ShelterFrame", 4.15, vec3(1.8, 0.3, 1.8));
        break;
    }
    // The distance behind the stop must match the ground claimed for it in stop().
    return {{"name", name}, {"position", vec3(4.8, 0, 0)}, {"children", std::move(parts)}};
  }

  // A zone is a trigger box with a tag, and optionally a thin painted slab that shows it. Size,
  // look and name have defaults taken from the road and the tag.
  json zone(const json& j, Place p) {
    if (!j.contains("tag") || !j["tag"].is_string()) ctx_.fail("a zone needs a \"tag\"");
    const std::string tag = j["tag"].get<std::string>();
    // Spans the lanes of the road it is on, without kerb and pavement; a free-standing zone is 8 m
    // wide.
    const double road_width = p.road ? roads_[static_cast<std::size_t>(*p.road)].width : 8.0;
    json size = vec3(road_width, 4, 6);
    if (j.contains("size")) {
      auto at = ctx_.enter("size");
      const json& s = j["size"];
      if (!s.is_array() || s.size() != 3 || !s[0].is_number() || !s[1].is_number() || !s[2].is_number())
        ctx_.fail("expected [width, height, length]");
      size = vec3(metres(s[0]), metres(s[1]), metres(s[2]));
      // Tested after the rounding in vec3, so a size such as 0.0002, which rounds to 0, is refused
      // as well.
      if (!(size[0].get<double>() > 0 && size[1].get<double>() > 0 && size[2].get<double>() > 0))
        ctx_.fail("a zone's sizes must be above 0");
    }
    const double w = size[0].get<double>(), h = size[1].get<double>(), l = size[2].get<double>();
    // The three tags with a marker are the same ones the display leads the player to. "look" in
    // the description wins over this choice.
    std::string look = tag == "Pick" || tag == "Drop" || tag == "Complete" ? "marker" : tag == "Mud" ? "mud" : "none";
    look = text_or(j, "look", look);
    // Raised by half its height, so the trigger starts at the place's own height and reaches up
    // from there.
    json comps = json::array({collider(size, vec3(0, h / 2, 0), true)});
    json out = {{"name", name_or(j, tag)}, {"tag", tag}, {"position", vec3(p.at.x, p.y, p.at.z)},
                {"rotation", euler_y(p.heading)}, {"components", comps}};
    std::string mat;
    // With "look": "marker" on a tag other than Pick or Drop the zone is painted like a Complete
    // one.
    if (look == "marker") mat = tag == "Pick" ? "ZonePick" : tag == "Drop" ? "ZoneDrop" : "ZoneComplete";
    else if (look == "mud") mat = "Mud";
    else if (look == "water") mat = "Water";
    else if (look == "pit") mat = "Pit";
    else if (look != "none") {
      auto at = ctx_.enter("look");
      ctx_.fail("a zone's look is \"marker\", \"mud\", \"water\", \"pit\" or \"none\"");
    }
    if (!mat.empty()) {
      // Markers and mud have their middle at 0.04 and so reach above the road's top at 0.02.
      const double top = look == "marker" || look == "mud" ? kRoadTop + 0.02 : 0.03;
      // Subtracting p.y keeps the paint on the ground when the trigger is lifted: with lift 2 the
      // child sits at -1.96, which is 0.04 in the level.
      out["children"] = json::array({{{"name", "Look"}, {"position", vec3(0, top - p.y, 0)},
                                      {"components", json::array({renderer("box", mat, vec3(w, 0.04, l))})}}});
    }
    // A zone on a road needs no claim against houses, because the road's strip has one. Water and
    // pits claim even so, since lamps and rails ignore road strips and have to be kept away from
    // them.
    if (!p.road || look == "water" || look == "pit") claim(p.at, p.heading, w / 2 + 1, l / 2 + 1);
    return out;
  }

  json bounds() {
    json out = json::array();
    if (!d_.contains("bounds")) return out;
    auto at = ctx_.enter("bounds");
    if (!d_["bounds"].is_boolean()) ctx_.fail("expected true or false");
    if (!d_["bounds"].get<bool>()) return out;
    // Relies on ground() having run, as it does in run.
    if (!has_ground_) ctx_.fail("\"bounds\" needs a ground (roads or \"ground\")");
    const V2 c = (ground_lo_ + ground_hi_) * 0.5, s = ground_hi_ - ground_lo_;
    const double t = 6;  // a strip just inside each edge
    // Each strip lies wholly inside the ground with its outer face on the edge: for an edge at z =
    // 100 the north strip is centred at 97 and covers 94 to 100. All four run the full side, so
    // they overlap at the corners and leave no gap there.
    auto edge = [&](const std::string& name, V2 at, double sx, double sz) {
      out.push_back({{"name", name}, {"tag", "Fail"}, {"position", vec3(at.x, 0, at.z)},
                     {"components", json::array({collider(vec3(sx, 6, sz), vec3(0, 3, 0), true)})}});
    };
    edge("North", {c.x, ground_hi_.z - t / 2}, s.x, t);
    edge("South", {c.x, ground_lo_.z + t / 2}, s.x, t);
    edge("East", {ground_hi_.x - t / 2, c.z}, t, s.z);
    edge("West", {ground_lo_.x + t / 2, c.z}, t, s.z);
    return out;
  }

  json barrier(const json& j, Place p) {
    const double len = number_or(j, "length", 6);
    if (len <= 0) ctx_.fail("a barrier's length must be above 0");
    // The length lies across the heading, so a barrier placed along a road blocks it. The default
    // of 6 m claims 8 by 3 m.
    claim(p.at, p.heading, len / 2 + 1, 1.5);
    json parts = json::array();
    parts.push_back({{"name", "Rail"}, {"position", vec3(0, 0.8, 0)},
                     {"components", json::array({renderer("box", "Barrier", vec3(len, 0.5, 0.25))})}});
    for (int e : {-1, 1})
      parts.push_back({{"name", e < 0 ? "FootLeft" : "FootRight"}, {"position", vec3(e * (len / 2 - 0.2), 0.3, 0)},
                       {"components", json::array({renderer("box", "Kerb", vec3(0.2, 0.6, 0.8))})}});
    // The collider is solid, not a trigger, and belongs to the parent, which also carries the tag;
    // rail and feet are for show.
    return {{"name", name_or(j, "Barrier")}, {"tag", "Fail_Drive"}, {"position", vec3(p.at.x, p.y, p.at.z)},
            {"rotation", euler_y(p.heading)}, {"children", std::move(parts)},
            {"components", json::array({collider(vec3(len, 1.1, 0.6), vec3(0, 0.55, 0), false)})}};
  }

  json marker(const json& j, Place p, const std::string& kind) {
    // An empty object that gives a position and heading. It keeps 3.6 by 14 m free along the
    // heading for what will stand there.
    claim(p.at, p.heading, 1.8, 7);
    return {{"name", name_or(j, kind)}, {"position", vec3(p.at.x, p.y, p.at.z)}, {"rotation", euler_y(p.heading)}};
  }

  // A point to drive through; it claims no ground, so adding one never moves a house or a tree.
  json waypoint(const json& j, Place p) {
    return {{"name", name_or(j, "Waypoint")}, {"position", vec3(p.at.x, p.y, p.at.z)}, {"rotation", euler_y(p.heading)}};
  }

  // Three points per bend of every road, where a bus goes into the turn, its apex and where it
  // comes out: an arc a bus can steer, swung wide enough that its far side stays on the road.
  json bends() {
    json out = json::array();
    if (!d_.contains("bends")) return out;
    auto at = ctx_.enter("bends");
    const json& b = d_["bends"];
    // false is the same as leaving the key out; true and {} both mean the default lane and radius.
    if (b.is_boolean() && !b.get<bool>()) return out;
    if (!b.is_boolean() && !b.is_object()) ctx_.fail("\"bends\" is true, false or {\"lane\": m, \"radius\": m}");
    const json opts = b.is_object() ? b : json::object();
    for (auto it = opts.begin(); it != opts.end(); ++it)
      if (it.key() != "lane" && it.key() != "radius" && it.key() != "comment") {
        auto at_k = ctx_.enter(it.key());
        ctx_.fail("unknown key \"" + it.key() + "\" in bends");
      }
    const double radius = number_or(opts, "radius", 12);
    if (radius <= 0) ctx_.fail("a bend's radius must be above 0");
    for (std::size_t k = 0; k < roads_.size(); ++k) {
      const Road& r = roads_[k];
      // A quarter of the width is the middle of the right-hand lane, 2.25 m on a 9 m road. A
      // negative lane would be the left one.
      const double lane = number_or(opts, "lane", r.width / 4);
      // On a 9 m road 4.5 - 1.5 = 3 m. A road of 3 m or less leaves no room, and its points stay
      // on the centre line.
      const double room = std::max(r.width / 2 - 1.5, 0.0);  // the bus's centre this far from the middle at most
      // Road 0 has the short names "Bend1In", "Bend1"; others carry their number, as "Road2Bend1",
      // which keeps names apart.
      const std::string prefix = k == 0 ? "Bend" : "Road" + std::to_string(k) + "Bend";
      for (std::size_t i = 1; i + 1 < r.pts.size(); ++i) {
        const V2 d1 = normalized(r.pts[i] - r.pts[i - 1]), d2 = normalized(r.pts[i + 1] - r.pts[i]);
        const double h1 = heading_of(d1), h2 = heading_of(d2);
        // Brings the difference into -180 to 180, so a turn across the back is not read as nearly
        // a full circle: from 170 to -170 the sum is 200, and the turn is 20 to the right.
        double turn = std::fmod(h2 - h1 + 540.0, 360.0) - 180.0;  // right positive
        const std::string name = prefix + std::to_string(i);
        // Points that hardly turn need no arc: one waypoint in the lane is enough.
        if (std::fabs(turn) < 1) {
          const V2 p = r.pts[i] + right_of(h1) * lane;
          out.push_back({{"name", name}, {"position", vec3(p.x, 0, p.z)}, {"rotation", euler_y(h1)}});
          continue;
        }
        // Half the turn in radians, hence 360 and not 180. The arc is symmetric about the corner,
        // so the sums below work with the half angle; for 90 degrees c is 0.707.
        const double half = std::fabs(turn) * kPi / 360, c = std::cos(half);
        const double side = turn > 0 ? 1 : -1;  // the inside of the turn: right (1) or left (-1)
        // A shorter arc where the straights are short, so the next bend's points come after these.
        const double fit = 0.45 * std::min(r.cum[i] - r.cum[i - 1], r.cum[i + 1] - r.cum[i]) / std::tan(half);
        // The arc starts rad * tan(half) before the corner, which this holds to 0.45 of the
        // shorter straight. Two bends that share a straight use at most 0.9 of it, and their
        // points stay in order.
        const double rad = std::min(radius, fit);
        const double bulge = rad * (1 - c);  // how far the apex lies inside the arc's lines
        // Picks the sideways offset of the approach so that the apex stays within `room`. For a
        // right turn of 90 degrees with radius 12, bulge is 3.51, so o is min(2.25, 3 - 3.51) =
        // -0.51: the turn starts left of the middle and its apex lies 3 m right. A left turn keeps
        // 2.25 and has its apex at -1.26.
        double o = side > 0 ? std::min(lane, room - bulge) : std::max(lane, bulge - room);
        // When the bulge is larger than twice the room, the line above would start the turn off
        // the far side of the road.
        o = std::clamp(o, -room, room);
        const V2 m = normalized(right_of(h1) + right_of(h2));
        // Where the two straights, both shifted by o, meet. Dividing by c is the same mitre as in
        // offset_line, so the shifted lines keep their distance from the road's middle.
        const V2 corner = r.pts[i] + m * (o / c);
        // The arc touches both lines and passes the corner on the inside by rad * (1/c - 1), 4.97
        // m in the example of radius 12 and 90 degrees.
        const V2 apex = corner + m * (side * rad * (1 / c - 1));
        // Distance from the corner to where the arc leaves and joins the straights: 12 m for
        // radius 12 at 90 degrees.
        const double t = rad * std::tan(half);
        const V2 in = corner - d1 * t, outp = corner + d2 * t;
        // A turn swung wide crosses into the other lane: the bus keeps to its own lane until just
        // before it and is back in it just after, not drifting across the road for the whole straight.
        const bool wide = std::fabs(o - lane) > 0.5;
        const double before = r.cum[i] - r.cum[i - 1], after = r.cum[i + 1] - r.cum[i];
        // The extra point is added only if it stays in this bend's half of the straight. With t =
        // 12 that needs 24 m, so a straight of 48 m or more. Otherwise it could come before the
        // previous bend's last point.
        if (wide && t + kLaneChange <= 0.5 * before) {
          // The shift by lane - o undoes the swing, so this point lies in the normal lane, 12 m
          // before the turn begins.
          const V2 from = in - d1 * kLaneChange + right_of(h1) * (lane - o);
          out.push_back({{"name", name + "From"}, {"position", vec3(from.x, 0, from.z)}, {"rotation", euler_y(h1)}});
        }
        out.push_back({{"name", name + "In"}, {"position", vec3(in.x, 0, in.z)}, {"rotation", euler_y(h1)}});
        // The heading at the apex is halfway through the turn. From, In, apex, Out and Back are
        // written in driving order.
        out.push_back({{"name", name}, {"position", vec3(apex.x, 0, apex.z)}, {"rotation", euler_y(h1 + turn / 2)}});
        out.push_back({{"name", name + "Out"}, {"position", vec3(outp.x, 0, outp.z)}, {"rotation", euler_y(h2)}});
        if (wide && t + kLaneChange <= 0.5 * after) {
          // The mirror of the point before the bend, measured on the outgoing straight.
          const V2 back = outp + d2 * kLaneChange + right_of(h2) * (lane - o);
          out.push_back({{"name", name + "Back"}, {"position", vec3(back.x, 0, back.z)}, {"rotation", euler_y(h2)}});
        }
      }
    }
    return out;
  }

  json instance(const json& j, Place p) {
    // Keys in this list are used up here. Others, "instance" and "comment" among them, are copied
    // onto the body and win over the same key inside "object".
    static const std::vector<std::string> place_keys{"at", "heading", "s", "offset", "road", "turn", "lift",
                                                     "walk", "walk_seconds", "object"};
    json body;
    if (j.contains("object")) {
      auto at = ctx_.enter("object");
      if (!j["object"].is_object()) ctx_.fail("expected an object description");
      body = j["object"];
    } else if (j.contains("instance")) {
      body = json::object();
    } else {
      ctx_.fail("a placed copy needs \"instance\": a template, or \"object\": a description");
    }
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::find(place_keys.begin(), place_keys.end(), it.key()) == place_keys.end()) body[it.key()] = *it;
    claim(p.at, p.heading, 1, 1);
    // Without "walk" the copy takes the place directly, overwriting a position or rotation of its
    // own.
    if (!j.contains("walk")) {
      body["position"] = vec3(p.at.x, p.y, p.at.z);
      body["rotation"] = euler_y(p.heading);
      return body;
    }
    // The holder stays unturned, so its Animator's offset is in level axes: `walk` metres ahead.
    const double walk = number_or(j, "walk", 0);
    // The offset is worked out in level axes: heading 90 with walk 5 gives (5, 0, 0).
    const V2 f = forward_of(p.heading) * walk;
    json holder = {{"name", body.value("name", std::string("Walker") + std::to_string(index_))},
                   {"position", vec3(p.at.x, p.y, p.at.z)},
                   {"components", json::array({{{"type", "Animator"}, {"set_offset", vec3(f.x, 0, f.z)},
                                                {"seconds", number_or(j, "walk_seconds", 3)}}})}};
    // Moves to the holder, so that switching the holder on later brings up figure and Animator
    // together. Left on the body, the figure would stay off inside an active holder.
    if (body.contains("active")) {
      holder["active"] = body["active"];
      body.erase("active");
    }
    // The holder has taken the entry's name, so looking it up finds the object that moves. The
    // turn that the holder lacks is given to the figure.
    body["name"] = "Figure";
    body["rotation"] = euler_y(p.heading);
    holder["children"] = json::array({body});
    return holder;
  }

  // Ground kept free of houses and trees for what the scene puts there itself.
  json clear(const json& j, Place p) {
    // A clearing is 10 by 10 m unless told otherwise. The sizes are full ones and are halved for
    // the claim.
    double w = 10, l = 10;
    if (j.contains("size")) {
      auto at = ctx_.enter("size");
      const json& s = j["size"];
      if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number()) ctx_.fail("expected [width, length]");
      w = metres(s[0]);
      l = metres(s[1]);
      if (w < 0 || l < 0) ctx_.fail("a clearing's sizes must be 0 or more");
    }
    claim(p.at, p.heading, w / 2, l / 2);
    // Leaves no object behind; the claim is the whole effect.
    return nullptr;
  }

  // ---- planted: houses and trees, kept off everything claimed ----

  static bool overlaps(const Footprint& a, const Footprint& b) {
    // Separating axes of two rectangles: the two axes of each.
    const V2 axes[4] = {right_of(a.heading), forward_of(a.heading), right_of(b.heading), forward_of(b.heading)};
    for (const V2& ax : axes) {
      // Half the length of the rectangle's shadow on the axis, from its two half sizes.
      auto reach = [&](const Footprint& f) {
        return std::fabs(dot(right_of(f.heading), ax)) * f.hw + std::fabs(dot(forward_of(f.heading), ax)) * f.hl;
      };
      // A gap on one axis proves the two apart. With half widths 2 and 3 and centres 6 m apart, 6
      // is more than 5 and they are free; at exactly 5 they touch and count as overlapping.
      if (std::fabs(dot(b.c - a.c, ax)) > reach(a) + reach(b)) return false;
    }
    return true;
  }

  bool free(const Footprint& f) const {
    for (auto& c : claimed_)
      if (overlaps(f, c)) return false;
    if (has_ground_) {
      // The half diagonal covers the rectangle at any heading. A 10 by 10 m house has to keep its
      // centre 7.07 + 8 = 15.07 m inside the ground's edge.
      const double r = std::sqrt(f.hw * f.hw + f.hl * f.hl) + 8;  // off the edge strips too
      if (f.c.x - r < ground_lo_.x || f.c.x + r > ground_hi_.x || f.c.z - r < ground_lo_.z || f.c.z + r > ground_hi_.z)
        return false;
    }
    return true;
  }

  // Walks along both sides of the chosen roads and tries a house at each step, leaving out those
  // whose ground is taken. Sizes and wall materials come from the random sequence.
  json buildings() {
    json out = json::array();
    auto at = ctx_.enter("buildings");
    const json& b = buildings_;
    if (!b.is_object()) ctx_.fail("\"buildings\" is an object");
    const double spacing = positive_or(b, "spacing", 16, "the spacing");
    const double setback = number_or(b, "setback", 3);
    const auto height = range_or(b, "height", {6, 24});
    const auto depth = range_or(b, "depth", {8, 14});
    const auto width = range_or(b, "width", {8, 14});
    const std::string sides = text_or(b, "sides", "both");
    std::vector<std::string> mats;
    if (b.contains("materials")) {
      auto at_m = ctx_.enter("materials");
      if (!b["materials"].is_array() || b["materials"].empty()) ctx_.fail("expected a list of material names");
      for (std::size_t i = 0; i < b["materials"].size(); ++i) {
        auto at_i = ctx_.enter(i);
        if (!b["materials"][i].is_string()) ctx_.fail("expected a material name");
        mats.push_back(b["materials"][i].get<std::string>());
      }
    } else {
      for (int i = 0; i < 6; ++i) mats.push_back("Building" + std::to_string(i));
    }
    std::vector<int> which;
    if (b.contains("roads")) {
      auto at_r = ctx_.enter("roads");
      if (!b["roads"].is_array()) ctx_.fail("expected a list of road numbers");
      for (std::size_t i = 0; i < b["roads"].size(); ++i) {
        auto at_i = ctx_.enter(i);
        if (!b["roads"][i].is_number_integer()) ctx_.fail("expected a road number");
        which.push_back(ctx_.number<int>(b["roads"][i]));
      }
    } else {
      // Without a list all roads are built on. Their order matters, since earlier roads draw and
      // claim first.
      for (int i = 0; i < static_cast<int>(roads_.size()); ++i) which.push_back(i);
    }
    int n = 0;
    for (int k : which) {
      if (k < 0 || k >= static_cast<int>(roads_.size())) ctx_.fail("no road " + std::to_string(k) + " in this level");
      const Road& r = roads_[static_cast<std::size_t>(k)];
      for (int side : {1, -1}) {
        if ((sides == "right" && side < 0) || (sides == "left" && side > 0)) continue;
        // A random start on each side keeps houses from facing each other in pairs.
        double s = rng_->uniform(0, spacing / 2);
        while (s < r.total()) {
          // Size and material are drawn before the ground is tested, so a house refused for a new
          // stop uses as many numbers as one that was built, and the footprints after it stay in
          // step.
          const double w = rng_->uniform(width.first, width.second);
          const double dp = rng_->uniform(depth.first, depth.second);
          const double h = rng_->uniform(height.first, height.second);
          const int mat = rng_->index(static_cast<int>(mats.size()));
          V2 c;
          double heading;
          // The width runs along the road and the depth away from it. The front stands `setback`
          // metres behind the pavement: for a default road and a depth of 10 the centre is at 7.8
          // + 3 + 5 = 15.8 m.
          r.pose(s + w / 2, side * (r.outer() + setback + dp / 2), c, heading);
          Footprint f{c, heading, dp / 2, w / 2};
          if (free(f)) {
            claimed_.push_back(f);
            out.push_back(house("House" + std::to_string(n++), f, h, mats[static_cast<std::size_t>(mat)], side));
          }
          // The gap is drawn between 1.5 m and what the spacing leaves: up to 6 m for a 10 m house
          // at spacing 16. A house wider than the spacing gets 1.5 to 2 m. s therefore always
          // grows and the loop ends.
          s += w + rng_->uniform(1.5, std::max(2.0, spacing - w));
        }
      }
    }
    return out;
  }

  json house(const std::string& name, const Footprint& f, double h, const std::string& mat, int side) {
    // Its looks come from its name and the seed, not from the random numbers, so the footprints
    // after it stay where they were.
    std::uint64_t look = seed_ * 0x9E3779B97F4A7C15ull;
    // Mixes the name into the seed character by character. "House3" looks the same on each build
    // with that seed, but houses are numbered as they are built, so losing one changes the looks
    // of those behind it.
    for (char ch : name) look = (look ^ static_cast<unsigned char>(ch)) * 0x100000001B3ull;
    // Folds high bits down to the low ones, which choose roof, shops and door below.
    look ^= look >> 29;
    // The wall's texture repeats a bay a window and a storey a floor, so windows keep their size.
    const bool tower = h > 12;
    // Storeys of about 3 m, or 3.4 m in a tower: 10 m gives 3 and 20 m gives 6. The minimum of 1
    // keeps the division for the storey's height valid.
    const int storeys = std::max(1, static_cast<int>(std::lround(h / (tower ? 3.4 : 3.0))));
    // Counted on the longer side, about 3 m each: a 10 m side has 3 bays.
    const int bays = std::clamp(static_cast<int>(std::lround(std::max(f.hw, f.hl) * 2 / 3.0)), 2, tower ? 6 : 4);
    json body = renderer("box", mat, vec3(f.hw * 2, h, f.hl * 2));
    // One repeat of the wall covers two bays and two storeys, so 3 bays and 3 storeys give 1.5 by
    // 1.5.
    body["tiling"] = json::array({bays / 2.0, storeys / 2.0});
    json parts = json::array({json{{"name", "Body"}, {"position", vec3(0, h / 2, 0)}, {"components", json::array({body})}}});
    if (kit_ && kit_->gables) {
      // A box turned 45 degrees about the ridge, squashed so it rises less than the walls stand.
      const double e = f.hw * 2 * 0.74, half = e / std::sqrt(2.0);
      // For a house 10 m deep e is 7.4 and half its diagonal 5.23, which overhangs the walls by
      // 0.23 m. The rise is then 3.5 m, or 3 m on walls 6 m high. The same amount hangs below the
      // eaves, hidden in the body.
      const double rise = std::min({half * 0.75, h * 0.5, 3.5});
      const std::string roof = kit_->banks ? "RoofSnow" : (look & 1) ? "RoofSlate" : "RoofTile";
      // The turn is on the child and the squash on its parent, so the box is first stood on its
      // edge and then flattened straight down. Scaling the turned object itself would flatten it
      // along its own slanted sides.
      json tiles = {{"name", "Tiles"}, {"rotation", vec3(0, 0, 45)},
                    {"components", json::array({renderer("box", roof, vec3(e, e, f.hl * 2 + 0.6))})}};
      parts.push_back({{"name", "Roof"}, {"position", vec3(0, h, 0)}, {"scale", vec3(1, rise / half, 1)},
                       {"children", json::array({tiles})}});
    } else {
      // A flat slab resting on the walls, its middle half its thickness above them, with 0.2 m of
      // overhang all round.
      parts.push_back({{"name", "Roof"}, {"position", vec3(0, h + 0.15, 0)},
                       {"components", json::array({renderer("box", "Roof", vec3(f.hw * 2 + 0.4, 0.3, f.hl * 2 + 0.4))})}});
    }
    const double storey = h / storeys;
    // Needs a second storey above the shops. The hash leaves out about one house in three, which
    // gets a front door instead.
    if (kit_ && kit_->shops && storeys >= 2 && (look >> 3) % 3 != 0) {
      // Shops round the ground storey, one a bay.
      json front = renderer("box", "Shopfront", vec3(f.hw * 2 + 0.08, storey, f.hl * 2 + 0.08));
      // One repeat spans three bays. The box is 8 cm larger than the house, so it stands 4 cm in
      // front of each wall and hides the ground storey's windows.
      front["tiling"] = json::array({bays / 3.0, 1});
      parts.push_back({{"name", "Shops"}, {"position", vec3(0, storey / 2, 0)}, {"components", json::array({front})}});
    } else {
      // The front door in the middle bay of the side facing the road.
      const double bay = f.hl * 2 / bays, z = -f.hl + (bays / 2 + 0.5) * bay;
      // Uses other bits of the hash than the roof, so the two choices do not go hand in hand.
      const std::string door = "Door" + std::to_string((look >> 5) % 3);
      // The house shares the road's heading, so its road side is -x on the right of the road and
      // +x on the left. z is the middle of a bay: with 4 bays of 3 m it is 1.5, not 0, which would
      // be the seam between two windows.
      parts.push_back({{"name", "Door"}, {"position", vec3(-side * (f.hw + 0.05), 1.15, z)},
                       {"components", json::array({renderer("box", door, vec3(0.12, 2.3, std::min(1.25, bay * 0.45)))})}});
    }
    // The origin is on the ground in the middle of the house, and a single box the size of the
    // body is what things bump into.
    return {{"name", name}, {"position", vec3(f.c.x, 0, f.c.z)}, {"rotation", euler_y(f.heading)},
            {"children", std::move(parts)},
            {"components", json::array({collider(vec3(f.hw * 2, h, f.hl * 2), vec3(0, h / 2, 0), false)})}};
  }

  json trees() {
    json out = json::array();
    auto at = ctx_.enter("trees");
    const json& t = trees_;
    if (!t.is_object()) ctx_.fail("\"trees\" is an object");
    int count = 20;
    if (t.contains("count")) {
      auto at_c = ctx_.enter("count");
      count = ctx_.number<int>(t["count"]);
      if (count < 0 || count > kMaxTrees) ctx_.fail("a level has 0 to " + std::to_string(kMaxTrees) + " trees");
    }
    const double spread = number_or(t, "spread", 30);
    if (roads_.empty()) ctx_.fail("trees grow beside roads: the level has none");
    int planted = 0;
    // Twelve tries a tree at most, so a crowded level ends with fewer trees instead of searching
    // on.
    for (int attempt = 0; attempt < count * 12 && planted < count; ++attempt) {
      const Road& r = roads_[static_cast<std::size_t>(rng_->index(static_cast<int>(roads_.size())))];
      const double s = rng_->uniform(0, r.total());
      const double side = rng_->index(2) ? 1 : -1;
      // At least 2 m beyond the pavement. The lower limit of 2.5 keeps the range the right way
      // round when the spread is small.
      const double lateral = r.outer() + rng_->uniform(2, std::max(2.5, spread));
      const double h = rng_->uniform(4, 8);
      V2 c;
      double heading;
      r.pose(s, side * lateral, c, heading);
      Footprint f{c, 0, 1.2, 1.2};
      // Road, s, side, distance and height are drawn by now, so a failed try costs as many numbers
      // as a planted tree.
      if (!free(f)) continue;
      claimed_.push_back(f);
      // Shapes are centred on their object, so the trunk and crown sit in children lifted off the ground.
      json trunk = {{"name", "Trunk"}, {"position", vec3(0, h * 0.25, 0)},
                    {"components", json::array({renderer("cylinder", "Trunk", vec3(0.5, h * 0.5, 0.5))})}};
      // The trunk is half the tree's height and both crowns reach down over its top. For h = 6 the
      // trunk ends at 3 m, a leafy crown covers 2.85 to 5.55 and a pine's 1.32 to 6.12.
      const bool pine = kit_ && kit_->pines;
      json crown = pine ? json{{"name", "Crown"}, {"position", vec3(0, h * 0.62, 0)},
                               {"components", json::array({renderer("sphere", kit_->crown, vec3(h * 0.34, h * 0.8, h * 0.34))})}}
                        : json{{"name", "Crown"}, {"position", vec3(0, h * 0.7, 0)},
                               {"components", json::array({renderer("sphere", kit_ ? kit_->crown : "Leaves", vec3(h * 0.5, h * 0.45, h * 0.5))})}};
      // The collider follows the trunk and not the crown, so one can pass under the leaves.
      out.push_back({{"name", "Tree" + std::to_string(planted++)}, {"position", vec3(c.x, 0, c.z)},
                     {"components", json::array({collider(vec3(0.6, h * 0.5, 0.6), vec3(0, h * 0.25, 0), false)})},
                     {"children", json::array({trunk, crown})}});
    }
    return out;
  }

  // ---- the roadside of a kit: lamps, rails, rock walls, cacti and rocks, snow banks ----

  // Clear of everything claimed but the roads' own strips, and off every road's lanes and kerbs.
  bool roadside_free(const Footprint& f) const {
    for (auto& c : claimed_)
      if (!c.road && overlaps(f, c)) return false;
    for (auto& r : roads_)
      for (std::size_t i = 0; i + 1 < r.pts.size(); ++i) {
        const V2 d = r.pts[i + 1] - r.pts[i];
        // The nearest point of the road piece to f, as a fraction of its length; the clamp keeps
        // it between the two ends.
        const double t = std::clamp(dot(f.c - r.pts[i], d) / dot(d, d), 0.0, 1.0);
        // Measured from the centre with the larger half size, whatever the heading. A lamp needs
        // 4.5 + 0.3 + 0.25 + 0.1 = 5.15 m on a 9 m road, so with a kerb and a pavement under 0.7 m
        // it finds no place.
        if (length(f.c - (r.pts[i] + d * t)) < r.width / 2 + kKerbWidth + std::max(f.hw, f.hl) + 0.1) return false;
      }
    // Roadside things may come within 4 m of the ground's edge, closer than houses and trees.
    if (has_ground_ && (f.c.x < ground_lo_.x + 4 || f.c.x > ground_hi_.x - 4 || f.c.z < ground_lo_.z + 4 || f.c.z > ground_hi_.z - 4))
      return false;
    return true;
  }

  json roadside() {
    json out = json::array();
    // Counted over all roads, so names stay unique in the group. Cliffs, rocks and cacti share one
    // counter.
    int lamps = 0, rails = 0, rocks = 0, banks = 0;
    const Kit& k = *kit_;
    for (const Road& r : roads_) {
      // Lamps on the pavement's outer edge, on alternate sides, their heads over the kerb.
      const double edge = r.pavement > 0 ? r.width / 2 + (r.kerb ? kKerbWidth : 0) + r.pavement - 0.35 : r.outer() + 0.8;
      if (k.lamps > 0)
        for (double s = k.lamps / 2; s < r.total(); s += k.lamps) {
          // Goes by the lamps already standing, so a spot that is skipped does not break the
          // alternation.
          const int side = (lamps % 2) ? -1 : 1;
          V2 c;
          double heading;
          r.pose(s, side * edge, c, heading);
          Footprint f{c, heading, 0.25, 0.25};
          if (!roadside_free(f)) continue;
          claimed_.push_back(f);
          // The arm reaches to the lamp's left, towards the road on the right-hand side. Half a
          // turn does the same for the left.
          const double facing = heading + (side > 0 ? 0 : 180);
          // After dark the lamp lights a pool of pavement and lane under its head: a decal just over
          // the kerb's top, so the pavement does not hide it.
          if (night_) {
            const V2 under = c + right_of(facing) * -3.2;
            // lamps is raised further down, when the lamp itself is added, so "Pool3" belongs to
            // "Lamp3".
            pools_.push_back(piece("Pool" + std::to_string(lamps), under, kPavementTop + 0.012, facing,
                                   json::array({renderer("plane", "LampPool", vec3(11, 1, 11))})));
          }
          out.push_back(lamp("Lamp" + std::to_string(lamps++), c, facing));
        }
      // Rails along the road outside the pavement, broken where a stop, a zone or another road is.
      for (int side : {1, -1}) {
        if (k.rails == 0 || (k.rails == 1 && side < 0)) continue;
        // The rail runs 0.5 m beyond the pavement and is mitred at bends like the kerb.
        auto line = offset_line(r, side * (r.outer() + 0.5));
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
          const double len = length(line[i + 1] - line[i]);
          // The line is tested at points about 4 m apart; a piece shorter than that is one step.
          const int n = std::max(1, static_cast<int>(len / 4));
          int from = -1;
          for (int j = 0; j <= n; ++j) {
            const V2 p = line[i] + (line[i + 1] - line[i]) * (static_cast<double>(j) / n);
            // The round with j == n counts as blocked on purpose: it closes a run that reaches the
            // end of the piece.
            const bool ok = j < n && roadside_free({p, 0, 0.3, 0.3});
            if (ok && from < 0) from = j;
            // Ends the current run at this point. On 20 m with the point at 8 m blocked, one rail
            // covers 0 to 8 and the next starts at 12 and ends at 20.
            if (!ok && from >= 0) {
              const V2 a = line[i] + (line[i + 1] - line[i]) * (static_cast<double>(from) / n);
              if (length(p - a) > 3)
                out.push_back(strip("Rail" + std::to_string(rails++), a, p, 0.7, 0.15, 0.35, "GuardRail", false));
              from = -1;
            }
          }
        }
      }
      // Rock walls on the left of a mountain road: the hill it is cut into.
      if (k.cliff)
        for (double s = 6; s < r.total(); s += 11) {
          const double h = rng_->uniform(8, 20), dp = rng_->uniform(5, 9);
          V2 c;
          double heading;
          // The minus sign means the left side. The wall's near face is 2.5 m beyond the pavement
          // whatever its depth.
          r.pose(s, -(r.outer() + 2.5 + dp / 2), c, heading);
          Footprint f{c, heading, dp / 2, 6};
          // Houses were planted earlier and keep their ground, so the walls go round them.
          if (!free(f)) continue;
          claimed_.push_back(f);
          out.push_back(piece("Cliff" + std::to_string(rocks++), c, h / 2, heading + rng_->uniform(-8, 8),
                              json::array({renderer("box", "Cliff", vec3(dp, h, 12))})));
        }
      // Snow ploughed onto the pavement's edge.
      if (k.banks)
        for (double s = 4; s < r.total(); s += 9) {
          const int side = (banks % 2) ? -1 : 1;
          V2 c;
          double heading;
          r.pose(s, side * (r.outer() + 0.6), c, heading);
          Footprint f{c, heading, 0.9, 1.6};
          if (!roadside_free(f)) {
            // Refused spots count too, unlike with the lamps, so sides alternate by spot along the
            // road and the names skip a number.
            ++banks;
            continue;
          }
          claimed_.push_back(f);
          // The sphere is 1.1 m high with its middle at 0.1, so its lower part is sunk and a low
          // mound up to 0.65 m shows.
          out.push_back(piece("Bank" + std::to_string(banks++), c, 0.1, heading,
                              json::array({renderer("sphere", "SnowBank", vec3(2.2, 1.1, 3.6))})));
        }
    }
    // Cacti and rocks scattered in the sand, kept off everything like the trees.
    if (k.cacti && !roads_.empty())
      for (int attempt = 0, planted = 0; attempt < 400 && planted < 36; ++attempt) {
        const Road& r = roads_[static_cast<std::size_t>(rng_->index(static_cast<int>(roads_.size())))];
        V2 c;
        double heading;
        r.pose(rng_->uniform(0, r.total()), (rng_->index(2) ? 1 : -1) * (r.outer() + rng_->uniform(2, 30)), c, heading);
        // About one in three is a rock. Rocks are lower than cacti, and both claim a 2 by 2 m
        // square.
        const bool rock = rng_->index(3) == 0;
        const double h = rock ? rng_->uniform(0.8, 2.4) : rng_->uniform(2, 4.5);
        Footprint f{c, 0, 1, 1};
        if (!free(f)) continue;
        claimed_.push_back(f);
        ++planted;
        if (rock) {
          // The middle at 0.35 of the height sinks the rock a little: one of 2 m reaches from -0.3
          // to 1.7.
          out.push_back(piece("Rock" + std::to_string(rocks++), c, h * 0.35, rng_->uniform(0, 180),
                              json::array({renderer("sphere", "Rock", vec3(h * 1.5, h, h * 1.2))})));
          continue;
        }
        // A standing capsule with a shorter one beside it. The random turn of the whole cactus
        // hides that all are built alike.
        json arms = json::array({json{{"name", "Stem"}, {"position", vec3(0, h / 2, 0)},
                                      {"components", json::array({renderer("capsule", "Cactus", vec3(0.55, h, 0.55))})}},
                                 json{{"name", "Arm"}, {"position", vec3(0.45, h * 0.55, 0)},
                                      {"components", json::array({renderer("capsule", "Cactus", vec3(0.35, h * 0.4, 0.35))})}}});
        out.push_back({{"name", "Cactus" + std::to_string(rocks++)}, {"position", vec3(c.x, 0, c.z)},
                       {"rotation", euler_y(rng_->uniform(0, 360))}, {"children", std::move(arms)}});
      }
    return out;
  }

  // A street lamp, its arm reaching over the road on its left; the head glows at dusk and night.
  json lamp(const std::string& name, V2 at, double heading) const {
    // The lamp's origin is at the pavement's top. The arm runs from the 6 m pole to 1.45 m on its
    // left, with the head under its far end.
    json parts = json::array({
        json{{"name", "Pole"}, {"position", vec3(0, 3, 0)}, {"components", json::array({renderer("cylinder", "LampPole", vec3(0.16, 6, 0.16))})}},
        json{{"name", "Arm"}, {"position", vec3(-0.7, 5.95, 0)}, {"components", json::array({renderer("box", "LampPole", vec3(1.5, 0.1, 0.1))})}},
        json{{"name", "Head"}, {"position", vec3(-1.35, 5.85, 0)},
             {"components", json::array({renderer("box", night_ ? "LampLit" : "LampOff", vec3(0.7, 0.16, 0.34))})}}});
    return {{"name", name}, {"position", vec3(at.x, kPavementTop, at.z)}, {"rotation", euler_y(heading)}, {"children", std::move(parts)}};
  }

  const json& d_;
  engine::LoadContext& ctx_;
  // Empty until run has read the seed, so nothing may draw from it before then.
  std::optional<Rng> rng_;
  std::vector<Road> roads_;
  // Only grows during a run. Each planted thing is tested against the whole list and then added to
  // it.
  std::vector<Footprint> claimed_;
  // While false, the tests for free ground leave out the distance to the edge.
  bool has_ground_ = false;
  double road_length_ = 0;
  V2 ground_lo_, ground_hi_;
  // Position of the entry that list() is working on; it has a meaning only inside a make call.
  int index_ = 0;
  std::uint64_t seed_ = 1;
  std::string kit_name_;  // as the description names it, "" for none
  std::optional<Kit> kit_;
  // Null until read_kit fills them. run writes ambient_ and fog_ out only when they have become
  // arrays.
  json ground_, buildings_, trees_, ambient_, fog_;
  json pools_ = json::array();  // the lamps' pools of light, after dark
  std::string sky_;
  bool night_ = false;
};

}  // namespace

json expand_level(const json& description, engine::LoadContext& ctx) {
  if (!description.is_object()) ctx.fail("a level description is an object");
  // A fresh Builder for each level, so nothing carries over from one description to the next.
  return Builder(description, ctx).run();
}

namespace {
// Runs while the program's static variables are set up, so the loader knows "level" without anyone
// calling in here. The variable exists for that side effect and its value is not read here.
[[maybe_unused]] const bool registered = engine::SceneLoader::add_builder("level", expand_level);
}  // namespace

}  // namespace game
