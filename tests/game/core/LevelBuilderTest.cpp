// The level builder: deterministic expansion, the given children first, tagged zones and obstacles,
// and errors that name the file and line.
#include "game/core/LevelBuilder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../../engine/EngineFixture.h"
#include "engine/data/LoadContext.h"

using nlohmann::json;

namespace {

// Each test expands a level description given as JSON text and inspects the resulting JSON, or the
// LoadError it throws. expand() writes the text to a file and gives that path to the LoadContext,
// while the level itself is parsed from the same string, so an error's file and line can be
// matched to the text. file_ holds the path of the latest expansion; the error test reads it after
// the throw and TearDown deletes it.
class LevelBuilderTest : public EngineTest {
 protected:
  // A LoadError passes straight through to the caller, with file_ still naming the text that
  // failed.
  json expand(const std::string& text) {
    // A new name each time: the loader keeps the text of every file it has read.
    std::filesystem::remove(file_);
    file_ = std::filesystem::temp_directory_path() / ("busline-level-builder-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                                       "-" + std::to_string(++count_) + ".json");
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the context is made.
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

// Returns a pointer into o, so o must outlive it, or null when no child has the name. o must have
// "children": a const json may not be indexed by a missing key.
const json* child_named(const json& o, const std::string& name) {
  for (auto& c : o["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

// The road is 100 m straight, then a diagonal of about 84.9 m, so the barrier at s 150 lies 50 m
// into the diagonal.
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
  // A solid obstacle leaves the key out altogether, where a zone sets it to true.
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
  // Only the seed differs between the two descriptions, so any difference in the children comes
  // from it.
  EXPECT_NE(expand(other.dump())["children"].dump(), a["children"].dump());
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
  };
  for (auto& c : cases) {
    try {
      expand(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const engine::LoadError& e) {
      const std::string what = e.what();
      // expand() sets file_ before it expands, so this is the path of the case that just threw.
      EXPECT_NE(what.find(file_.string() + c.line), std::string::npos) << what;
      EXPECT_NE(what.find(c.problem), std::string::npos) << what;
    }
  }
}

}  // namespace
