// Scene files: what a good file builds, and how a bad one is reported (file, line, problem).
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "../EngineFixture.h"
#include "engine/data/Describe.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/Widgets.h"

namespace {

class Holder : public engine::Component {
 public:
  static void describe(engine::Describe<Holder>& d) {
    d.field("one", &Holder::one).field("many", &Holder::many).field("tmpl", &Holder::tmpl).field("n", &Holder::n);
    d.field("label", &Holder::label);
  }
  engine::ObjRef one;
  engine::Array<engine::ObjRef> many;
  engine::TemplateRef tmpl;
  int n = 0;
  engine::CompRef<engine::Text> label;
};
BUSLINE_COMPONENT(Holder)

class SceneLoaderTest : public EngineTest {
 protected:
  std::filesystem::path dir_;
  std::filesystem::path data_dir() const override { return {}; }
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("busline-loader-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "scenes");
  }
  void TearDown() override {
    EngineTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / "scenes" / name) << text; }
  std::string load_error(const std::string& text) {
    write("Bad.json", text);
    try {
      engine::SceneLoader::load(dir_, "Bad", 0);
    } catch (const engine::LoadError& e) {
      return e.what();
    }
    return "(loaded)";
  }
};

TEST_F(SceneLoaderTest, BuildsObjectsReferencesTemplatesAndInstances) {
  write("shared.json", R"({"templates": {"Box": {"tag": "Fail", "children": [{"name": "Inner"}],
      "components": [{"type": "Holder", "one": "Inner", "many": [".", "#0"]}]}}})");
  write("Good.json", R"({
    "include": ["shared.json"],
    "objects": [
      {"name": "A", "active": false, "children": [{"name": "B"}, {"name": "C", "components": [{"type": "Text", "text": "hi"}]}]},
      {"name": "Placed", "instance": "Box", "position": [1, 2, 3],
       "components": [{"type": "Holder", "one": "/A/C", "many": ["/Later"], "n": 7}]},
      {"name": "Main", "components": [{"type": "Holder", "one": "A/#1", "many": ["A", "A/B"], "tmpl": "Box", "label": "A/C"}]},
      {"name": "Later"}
    ]})");
  auto scene = engine::SceneLoader::load(dir_, "Good", 0);
  auto& s = eng().adopt_scene(std::move(scene));
  engine::GameObject* main = s.find_path("Main");
  ASSERT_TRUE(main);
  auto* h = main->get<Holder>();
  EXPECT_EQ(h->one->name(), "C");
  EXPECT_EQ(h->many[1]->path(), "A/B");
  EXPECT_EQ(h->label->text, "hi");
  EXPECT_FALSE(s.find_path("A/B")->is_live());

  // An instance's own references stay inside it; a leading "/" reaches the scene.
  engine::GameObject* placed = s.find_path("Placed");
  const auto& comps = placed->components();
  ASSERT_EQ(comps.size(), 2u);
  EXPECT_EQ(static_cast<Holder&>(*comps[0]).one->path(), "Placed/Inner");
  EXPECT_EQ(static_cast<Holder&>(*comps[0]).many[0].get(), placed);
  EXPECT_EQ(static_cast<Holder&>(*comps[1]).one->path(), "A/C");
  EXPECT_EQ(static_cast<Holder&>(*comps[1]).many[0]->path(), "Later");  // listed after the instance
  EXPECT_EQ(placed->tag, "Fail");

  engine::GameObject& copy = engine::spawn(h->tmpl);
  EXPECT_EQ(copy.get<Holder>()->one->parent(), &copy);
  EXPECT_EQ(s.copies("Box"), 1);
  EXPECT_THROW(h->many[2], engine::MissingReference);
}

TEST_F(SceneLoaderTest, BadFilesNameTheFileTheLineAndTheProblem) {
  struct Case {
    const char* text;
    const char* line;
    const char* problem;
  };
  const Case cases[] = {
      {"{\n  \"objects\": [\n    {\"name\": \"A\",,}\n  ]\n}", ":3:", "syntax error"},
      {"{\"objects\": [\n  {\"name\": \"A\",\n   \"components\": [{\"type\": \"Holder\",\n     \"nn\": 1}]}]}", ":4:",
       "unknown field \"nn\" of Holder"},
      {"{\"objects\": [\n  {\"name\": \"A\",\n   \"components\": [\n     {\"type\": \"Nope\"}]}]}", ":4:",
       "unknown component type \"Nope\""},
      {"{\"objects\": [\n {\"name\": \"A\", \"components\": [{\"type\": \"Holder\",\n  \"many\": [\"A\",\n   \"A/Missing\"]}]}]}",
       ":4:", "no object \"A/Missing\""},
      {"{\"objects\": [\n {\"name\": \"A\",\n  \"components\": [{\"type\": \"Holder\", \"n\": \"seven\"}]}]}", ":3:",
       "expected a number"},
      {"{\"objects\": [\n {\"name\": \"A\",\n  \"components\": [{\"type\": \"Holder\", \"tmpl\": \"Ghost\"}]}]}", ":3:",
       "unknown template \"Ghost\""},
      {"{\"objects\": [\n {\"name\": \"A\",\n  \"colour\": 3}]}", ":3:", "unknown object key \"colour\""},
  };
  for (const Case& c : cases) {
    const std::string err = load_error(c.text);
    EXPECT_NE(err.find("Bad.json" + std::string(c.line)), std::string::npos) << c.text << "\n => " << err;
    EXPECT_NE(err.find(c.problem), std::string::npos) << c.text << "\n => " << err;
  }
}

}  // namespace
