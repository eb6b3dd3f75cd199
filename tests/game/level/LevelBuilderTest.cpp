// The level builder: deterministic expansion, the given children first, tagged zones and obstacles,
// and errors that name the file and line.
#include "game/level/LevelBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "../../engine/EngineFixture.h"
#include "engine/data/LoadContext.h"

using nlohmann::json;

namespace {

class LevelBuilderTest : public EngineTest {
 protected:
  json expand(const std::string& text) {
    // A new name each time: the loader keeps the text of every file it has read.
    std::filesystem::remove(file_);
    file_ = std::filesystem::temp_directory_path() / ("busline-level-builder-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                                       "-" + std::to_string(++count_) + ".json");
    std::ofstream(file_) << text;
    engine::LoadContext ctx(scene(), file_.string(), nullptr);
    return game::expand_level(json::parse(text), ctx);
  }
  void TearDown() override {
    std::filesystem::remove(file_);
    EngineTest::TearDown();
  }
  std::filesystem::path file_;
  static inline int count_ = 0;
};

const json* child_named(const json& o, const std::string& name) {
  for (auto& c : o["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

const char* kLevel = R"({"build": "level", "name": "L", "seed": 4,
  "children": [{"name": "First"}, {"name": "Second"}],
  "road": {"points": [[0, 0], [0, 100], [60, 160]]},
  "buildings": {}, "trees": {"count": 8}, "bounds": true,
  "stops": [{"name": "Stop", "s": 50}],
  "zones": [{"tag": "Pick", "s": 44}, {"tag": "Fail", "at": [30, 40], "size": [10, 3, 20], "look": "water"}],
  "barriers": [{"s": 150, "length": 9}],
  "starts": [{"name": "Start", "s": 5, "offset": 2.4}], "spots": [{"name": "Spot", "s": 46.3, "offset": 2.4}]})";

TEST_F(LevelBuilderTest, SameDescriptionSameObjectsWithTheGivenChildrenFirst) {
  const json a = expand(kLevel), b = expand(kLevel);
  EXPECT_EQ(a.dump(), b.dump());
  ASSERT_GE(a["children"].size(), 3u);
  EXPECT_EQ(a["children"][0]["name"], "First");
  EXPECT_EQ(a["children"][1]["name"], "Second");

  // A road place: 46.3 m along the first straight, 2.4 m to its right (+x), facing along it.
  const json& spot = (*child_named(a, "Spots"))["children"][0];
  EXPECT_EQ(spot["position"], json::array({2.4, 0.0, 46.3}));
  EXPECT_EQ(spot["rotation"], json::array({0.0, 0.0, 0.0}));

  const json& zones = (*child_named(a, "Zones"))["children"];
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0]["tag"], "Pick");
  EXPECT_EQ(zones[0]["components"][0]["trigger"], true);
  EXPECT_EQ(zones[1]["tag"], "Fail");
  const json& barrier = (*child_named(a, "Barriers"))["children"][0];
  EXPECT_EQ(barrier["tag"], "Fail_Drive");
  EXPECT_FALSE(barrier["components"][0].contains("trigger"));
  EXPECT_EQ((*child_named(a, "Bounds"))["children"].size(), 4u);

  // Houses come from the seed; none stands on the road or on the claimed places.
  const json& houses = (*child_named(a, "Buildings"))["children"];
  ASSERT_FALSE(houses.empty());
  for (auto& h : houses) {
    const double x = h["position"][0], z = h["position"][2];
    EXPECT_FALSE(std::abs(x) < 8 && z > -5 && z < 100) << h.dump();
  }
  json other = json::parse(kLevel);
  other["seed"] = 5;
  EXPECT_NE(expand(other.dump())["children"].dump(), a["children"].dump());
}

// Distance from p to the centre line of a road given by its points.
double off_centre(const std::vector<std::pair<double, double>>& pts, double x, double z) {
  double best = 1e9;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const double ax = pts[i].first, az = pts[i].second, dx = pts[i + 1].first - ax, dz = pts[i + 1].second - az;
    const double t = std::clamp(((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
    best = std::min(best, std::hypot(x - ax - t * dx, z - az - t * dz));
  }
  return best;
}

TEST_F(LevelBuilderTest, BendMarkersStayOnTheRoadAndMoveNothingElse) {
  // A right angle to the right, then 45 degrees to the left.
  json level = json::parse(kLevel);
  level["road"]["points"] = json::parse("[[0, 0], [0, 100], [80, 100], [120, 140]]");
  const json plain = expand(level.dump());
  level["bends"] = true;
  level["waypoints"] = json::parse(R"([{"name": "PastWorks", "s": 62, "offset": -2.2}])");
  const json marked = expand(level.dump());

  // The rest of the level is the same, houses and trees included: markers claim no ground.
  ASSERT_EQ(marked["children"].size(), plain["children"].size() + 1);
  for (std::size_t i = 0; i < plain["children"].size(); ++i) EXPECT_EQ(marked["children"][i], plain["children"][i]);
  const json& ways = marked["children"].back();
  EXPECT_EQ(ways["name"], "Waypoints");
  ASSERT_EQ(ways["children"].size(), 9u);

  const std::vector<std::pair<double, double>> pts{{0, 0}, {0, 100}, {80, 100}, {120, 140}};
  const char* names[] = {"Bend1From", "Bend1In", "Bend1", "Bend1Out", "Bend1Back",
                         "Bend2In",   "Bend2",   "Bend2Out", "PastWorks"};
  for (std::size_t i = 0; i < 9; ++i) {
    const json& w = ways["children"][i];
    EXPECT_EQ(w["name"], names[i]);
    const double x = w["position"][0], z = w["position"][2];
    EXPECT_LE(off_centre(pts, x, z), 3.0 + 1e-3) << w.dump();  // a bus's far side stays on the 9 m road
  }
  auto pos = [&](int i) { return std::make_pair(ways["children"][i]["position"][0].get<double>(), ways["children"][i]["position"][2].get<double>()); };
  // The right turn swings wide: in from the middle of the road, the apex inside on the right, out on
  // the new straight as far from its middle.
  EXPECT_LT(pos(1).second, 100.0);
  EXPECT_GT(pos(2).first, 0.0);
  EXPECT_LT(pos(2).second, 100.0);
  EXPECT_GT(pos(3).first, 0.0);
  EXPECT_NEAR(pos(3).second, 100.0 - pos(1).first, 1e-3);
  // Only for the turn: the bus is in its own lane, 2.25 m right of the line, 12 m before and after it.
  EXPECT_NEAR(pos(0).first, 2.25, 1e-3);
  EXPECT_NEAR(pos(0).second, pos(1).second - 12.0, 1e-3);
  EXPECT_NEAR(pos(4).second, 100.0 - 2.25, 1e-3);
  EXPECT_NEAR(pos(4).first, pos(3).first + 12.0, 1e-3);
  // The left turn keeps to the right lane, 2.25 m right of the line, going in and coming out, so
  // it needs no such points.
  EXPECT_NEAR(pos(5).second, 100.0 - 2.25, 1e-3);
  EXPECT_NEAR(off_centre(pts, pos(7).first, pos(7).second), 2.25, 1e-3);
  EXPECT_EQ(ways["children"][8]["position"], json::array({-2.2, 0.0, 62.0}));
  EXPECT_EQ(ways["children"][6]["rotation"], json::array({0.0, 67.5, 0.0}));
}

TEST_F(LevelBuilderTest, MistakesNameTheFileAndLine) {
  const struct {
    const char* text;
    const char* line;
    const char* problem;
  } cases[] = {
      {"{\"build\": \"level\",\n \"road\": {\"points\": [[0, 0], [0, 50]]},\n \"spots\": [{\"s\": 80}]}", ":3:", "past the road's ends"},
      {"{\"build\": \"level\",\n \"zones\": [{\"at\": [0, 0]}]}", ":2:", "needs a \"tag\""},
      {"{\"build\": \"level\",\n \"road\": {\"points\": [[0, 0]]}}", ":2:", "two or more"},
      {"{\"build\": \"level\",\n\n \"stairs\": []}", ":3:", "unknown level key \"stairs\""},
      {"{\"build\": \"level\",\n \"zones\": [{\"tag\": \"Mud\", \"at\": [0, 0],\n   \"sise\": [1, 1, 1]}]}", ":3:", "unknown key \"sise\""},
      {"{\"build\": \"level\",\n \"road\": {\"points\": [[0, 0], [0, 50], [50, 50]]},\n \"bends\": {\"radius\": 0}}", ":3:", "radius must be above 0"},
      // Hostile numbers and types: refused, never an endless loop, a flood of houses or an abort.
      {"{\"build\": \"level\", \"road\": {\"points\": [[0, 0], [0, 50]]},\n \"buildings\": {\"width\": [-5, -1]}}", ":2:", "both above 0"},
      {"{\"build\": \"level\", \"road\": {\"points\": [[0, 0], [0, 50]]},\n \"buildings\": {\"spacing\": 0}}", ":2:", "spacing must be above 0"},
      {"{\"build\": \"level\", \"road\": {\"points\": [[0, 0], [0, 50]]},\n \"buildings\": {\"materials\": [5]}}", ":2:", "expected a material name"},
      {"{\"build\": \"level\", \"road\": {\"points\": [[0, 0], [0, 50]]},\n \"buildings\": {\"roads\": \"all\"}}", ":2:", "expected a list of road numbers"},
      {"{\"build\": \"level\", \"road\": {\"points\": [[0, 0], [0, 50]]},\n \"buildings\": {\"roads\": [0.5]}}", ":2:", "expected a road number"},
      {"{\"build\": \"level\",\n \"road\": {\"points\": [[0, 0], [0, 90000]]}}", ":2:", "longer than 10000 m together"},
      {"{\"build\": \"level\",\n \"road\": {\"points\": [[0, 0], [0, 1e300]]}}", ":2:", "number out of range"},
      {"{\"build\": \"level\",\n \"road\": {\"points\": [[0, 0], [0, 50]], \"width\": \"wide\"}}", ":2:", "expected a number"},
      {"{\"build\": \"level\",\n \"road\": {\"points\": [[0, 0], [0, 50]], \"material\": 3}}", ":2:", "expected a text"},
      {"{\"build\": \"level\",\n \"seed\": -1}", ":2:", "number out of range"},
      {"{\"build\": \"level\", \"road\": {\"points\": [[0, 0], [0, 50]]},\n \"trees\": {\"count\": 1e12}}", ":2:", "number out of range"},
      {"{\"build\": \"level\", \"road\": {\"points\": [[0, 0], [0, 50]]},\n \"trees\": {\"count\": 5000}}", ":2:", "0 to 2000 trees"},
      {"{\"build\": \"level\", \"road\": {\"points\": [[0, 0], [0, 50]]},\n \"zones\": [{\"tag\": \"Mud\", \"s\": 5, \"road\": 1e15}]}", ":2:", "number out of range"},
      {"{\"build\": \"level\",\n \"zones\": [{\"tag\": \"Mud\", \"at\": [0, 0], \"size\": [-1, 1, 1]}]}", ":2:", "sizes must be above 0"},
      {"{\"build\": \"level\", \"road\": {\"points\": [[0, 0], [0, 50]]},\n \"ground\": {\"margin\": -100}}", ":2:", "margin must be 0 or more"},
      {"{\"build\": \"level\",\n \"kit\": \"moon\"}", ":2:", "unknown kit \"moon\""},
      {"{\"build\": \"level\",\n \"time\": \"noonish\"}", ":2:", "unknown time \"noonish\""},
  };
  for (auto& c : cases) {
    try {
      expand(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const engine::LoadError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(file_.string() + c.line), std::string::npos) << what;
      EXPECT_NE(what.find(c.problem), std::string::npos) << what;
    }
  }
}

// Every object under `o` (children first), with its world position on the ground, for checking
// where the kits put things.
void walk(const json& o, double x, double z, double heading, const std::string& path,
          const std::function<void(const json&, double, double, const std::string&)>& visit) {
  if (o.contains("position")) {
    const double px = o["position"][0].get<double>(), pz = o["position"][2].get<double>();
    const double h = heading * 3.14159265358979 / 180;
    x += px * std::cos(h) + pz * std::sin(h);
    z += -px * std::sin(h) + pz * std::cos(h);
  }
  if (o.contains("rotation")) heading += o["rotation"][1].get<double>();
  const std::string here = path + "/" + o.value("name", "");
  visit(o, x, z, here);
  if (o.contains("children"))
    for (auto& c : o["children"]) walk(c, x, z, heading, here, visit);
}

TEST_F(LevelBuilderTest, KitsDressThePlaceOffTheRoadAndGiveEachStopALandmark) {
  const struct {
    const char* kit;
    const char* time;
    const char* sky;  // null: a day keeps the scene's own sky
    const char* ground;
    const char* prop;  // a roadside thing the kit must plant
  } cases[] = {
      {"city", "day", nullptr, "Grass", "Lamp"},
      {"suburb", "dusk", "PlaceDusk", "Grass", "Lamp"},
      {"highway", "night", "PlaceNight", "Grass", "Rail"},
      {"desert", "day", nullptr, "Sand", "Cactus"},
      {"mountain", "day", nullptr, "Meadow", "Cliff"},
      {"snow", "snowfall", "PlaceSnowfall", "SnowGround", "Bank"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.kit);
    json level = json::parse(kLevel);
    level.erase("buildings");
    level.erase("trees");
    level["kit"] = c.kit;
    level["time"] = c.time;
    level["stops"].push_back({{"name", "Stop2"}, {"s", 130}, {"side", "left"}});
    const json out = expand(level.dump());
    EXPECT_EQ(out["children"][0]["name"], "First");
    EXPECT_EQ(out["children"][1]["name"], "Second");
    ASSERT_TRUE(out.contains("components"));
    EXPECT_EQ(out["components"].back()["type"], "LevelSky");
    const json& sky = out["components"].back();
    if (c.sky) {
      EXPECT_EQ(sky["sky"], c.sky);
    } else {
      EXPECT_FALSE(sky.contains("sky"));
    }
    EXPECT_GT(sky["fog"][1].get<double>(), sky["fog"][0].get<double>());
    EXPECT_EQ((*child_named(out, "Ground"))["components"][0]["material"], c.ground);
    EXPECT_NE(child_named(out, "Buildings"), nullptr);

    // Each stop keeps its shelter first, and the two stops' landmarks differ.
    const json* stops = child_named(out, "Stops");
    ASSERT_NE(stops, nullptr);
    std::vector<std::string> marks;
    for (auto& s : (*stops)["children"]) {
      EXPECT_EQ(s["children"][0]["name"], "Shelter");
      ASSERT_EQ(s["children"].size(), 2u);
      marks.push_back(s["children"][1]["name"]);
    }
    EXPECT_NE(marks[0], marks[1]);

    // Nothing the kit plants stands on the carriageway (road 0 runs (0,0)-(0,100)-(60,160), 9 m wide).
    const json* side = child_named(out, "Roadside");
    ASSERT_NE(side, nullptr);
    bool found = false;
    walk(*side, 0, 0, 0, "", [&](const json& o, double x, double z, const std::string& path) {
      const std::string name = o.value("name", "");
      if (name.rfind(c.prop, 0) == 0) found = true;
      if (!o.contains("components") || name == "Head" || name == "Arm") return;  // a lamp's arm reaches over the kerb
      auto seg = [&](double ax, double az, double bx, double bz) {
        const double dx = bx - ax, dz = bz - az;
        const double t = std::clamp(((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
        return std::hypot(x - ax - dx * t, z - az - dz * t);
      };
      const double d = std::min(seg(0, 0, 0, 100), seg(0, 100, 60, 160));
      EXPECT_GT(d, 4.5) << path << " at " << x << ", " << z;
    });
    EXPECT_TRUE(found) << "no " << c.prop;
    // Lamps glow only when it is dark.
    const std::string lit = std::string(c.time) == "dusk" || std::string(c.time) == "night" ? "LampLit" : "LampOff";
    walk(*side, 0, 0, 0, "", [&](const json& o, double, double, const std::string& path) {
      if (o.value("name", "") == "Head") {
        EXPECT_EQ(o["components"][0]["material"], lit) << path;
      }
    });
  }
}

// Looks only: a house keeps its footprint and collider, its windows keep a house's size whatever
// the wall's, its roof rises less than its walls stand; after dark each lamp lights a pool, and
// a stop's panes stay under its roof.
TEST_F(LevelBuilderTest, HousesLampsAndSheltersLookMadeAtAnySize) {
  for (const char* kit : {"suburb", "city", "snow"}) {
    SCOPED_TRACE(kit);
    json level = json::parse(kLevel);
    level["kit"] = kit;
    level["time"] = "dusk";
    const json out = expand(level.dump());
    const json& houses = (*child_named(out, "Buildings"))["children"];
    ASSERT_FALSE(houses.empty());
    for (auto& h : houses) {
      const json& body = h["children"][0];
      ASSERT_EQ(body["name"], "Body");
      const json& r = body["components"][0];
      EXPECT_EQ(h["components"][0]["size"], r["size"]);
      const double sx = r["size"][0], height = r["size"][1], sz = r["size"][2];
      // The texture's tile is two bays by two storeys.
      const double bay = std::max(sx, sz) / (2 * r["tiling"][0].get<double>());
      const double storey = height / (2 * r["tiling"][1].get<double>());
      EXPECT_GT(bay, 2.2) << h["name"];
      EXPECT_LT(bay, 4.6) << h["name"];
      EXPECT_GT(storey, 2.4) << h["name"];
      EXPECT_LT(storey, 4.2) << h["name"];
      const json& roof = *child_named(h, "Roof");
      if (roof.contains("scale")) {
        const double e = roof["children"][0]["components"][0]["size"][0];
        EXPECT_LE(roof["scale"][1].get<double>() * e / std::sqrt(2.0), height * 0.5 + 0.01) << h["name"];  // sizes in mm
      }
    }
    // One pool a lamp, just over the pavement's top, switched with the place's sky.
    int lamps = 0;
    walk(*child_named(out, "Roadside"), 0, 0, 0, "", [&](const json& o, double, double, const std::string&) {
      lamps += o.value("name", "").rfind("Lamp", 0) == 0;
    });
    const json* pools = child_named(out, "LampLight");
    ASSERT_NE(pools, nullptr);
    EXPECT_EQ(static_cast<int>((*pools)["children"].size()), lamps);
    for (auto& p : (*pools)["children"]) EXPECT_NEAR(p["position"][1].get<double>(), 0.132, 1e-6);
    EXPECT_EQ(out["components"].back()["lights"], "LampLight");
    EXPECT_TRUE(out["components"].back().contains("backdrop"));
    for (auto& stop : (*child_named(out, "Stops"))["children"]) {
      const json& parts = stop["children"][0]["children"];
      double underside = 0;
      for (auto& p : parts)
        if (p["name"] == "Roof") underside = p["position"][1].get<double>() - p["components"][0]["size"][1].get<double>() / 2;
      for (auto& p : parts)
        if (p["components"][0]["material"] == "ShelterGlass") {
          EXPECT_LE(p["position"][1].get<double>() + p["components"][0]["size"][1].get<double>() / 2, underside) << p["name"];
        }
    }
  }
  // By day no lamp lights anything.
  json day = json::parse(kLevel);
  day["kit"] = "suburb";
  EXPECT_EQ(child_named(expand(day.dump()), "LampLight"), nullptr);
}

TEST_F(LevelBuilderTest, TheDescriptionsOwnKeysWinOverTheKit) {
  json level = json::parse(kLevel);
  level["kit"] = "desert";
  level["ground"] = {{"material", "Grass"}};
  level["buildings"] = {{"materials", {"Building0"}}};
  const json out = expand(level.dump());
  EXPECT_EQ((*child_named(out, "Ground"))["components"][0]["material"], "Grass");
  for (auto& h : (*child_named(out, "Buildings"))["children"]) {
    EXPECT_EQ(h["children"][0]["components"][0]["material"], "Building0");
  }
  // false means none, as without a kit: no houses, no trees, no ground.
  level.erase("bounds");
  for (const char* key : {"ground", "buildings", "trees"}) level[key] = false;
  const json bare = expand(level.dump());
  for (const char* group : {"Ground", "Buildings", "Trees"}) EXPECT_EQ(child_named(bare, group), nullptr) << group;
  EXPECT_NE(child_named(bare, "Roadside"), nullptr);
  // Without a kit nothing changes: no roadside, no landmark, no sky.
  const json plain = expand(kLevel);
  EXPECT_EQ(child_named(plain, "Roadside"), nullptr);
  EXPECT_FALSE(plain.contains("components"));
  EXPECT_EQ((*child_named(plain, "Stops"))["children"][0]["children"].size(), 1u);
}

}  // namespace
