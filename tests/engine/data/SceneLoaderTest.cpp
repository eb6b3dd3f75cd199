// Scene files: what a good file builds, and how a bad one is reported (file, line, problem).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "../EngineFixture.h"
#include "engine/data/Describe.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/Widgets.h"

namespace {

// Writes small scene files into a temporary folder, loads them through SceneLoader, and checks
// either the objects and references that come out or the text of the LoadError. Holder gives the
// files something to fill in: one field for each kind of reference, a list and a number. Tests of
// bad content go through load_error, which turns a refusal into a string to search for
// "Bad.json:line:" and the problem. The special-file test calls the loader itself, and the last
// test replaces the fixture's engine with one running on the same folder, to see a failed change
// of scene from the game's side.
class Holder : public engine::Component {
 public:
  // The names given here are the keys a scene file may use, which is why "nn" in a bad file is
  // reported as an unknown field of Holder.
  static void describe(engine::Describe<Holder>& d) {
    d.field("one", &Holder::one).field("many", &Holder::many).field("tmpl", &Holder::tmpl).field("n", &Holder::n);
    d.field("label", &Holder::label);
  }
  engine::ObjRef one;
  engine::Array<engine::ObjRef> many;
  engine::TemplateRef tmpl;
  int n = 0;
  // The file gives the path of an object, as in "A/C", and the reference resolves to that object's
  // Text component.
  engine::CompRef<engine::Text> label;
};
BUSLINE_COMPONENT(Holder)

class SceneLoaderTest : public EngineTest {
 protected:
  std::filesystem::path dir_;
  std::filesystem::path data_dir() const override { return {}; }
  void SetUp() override {
    EngineTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's files.
    // Tests in one process share the name, so each relies on TearDown having removed the folder
    // before it.
    dir_ = std::filesystem::temp_directory_path() / ("busline-loader-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "scenes");
  }
  void TearDown() override {
    EngineTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  // The temporary stream is closed at the end of the statement, so the text is on disk when this
  // returns. It does not create folders: SetUp must have made "scenes".
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / "scenes" / name) << text; }
  // Each call overwrites Bad.json, so a test can run through many texts. A file that loads gives
  // "(loaded)", which contains no "Bad.json", so a bad file wrongly accepted fails its check. Only
  // LoadError is caught; any other exception fails the test.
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
  // Paths in a template start at the template's own object: "Inner" is its child, "." the object
  // itself and "#0" its first child.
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
  // The engine takes ownership here and the local pointer is left empty, so everything below goes
  // through `s`. The local name also hides the fixture's scene() in this test.
  auto& s = eng().adopt_scene(std::move(scene));
  engine::GameObject* main = s.find_path("Main");
  ASSERT_TRUE(main);
  auto* h = main->get<Holder>();
  // "#1" counts children from 0: under A, B is #0 and C is #1.
  EXPECT_EQ(h->one->name(), "C");
  EXPECT_EQ(h->many[1]->path(), "A/B");
  EXPECT_EQ(h->label->text, "hi");
  // B is not switched off itself; it is not live because its parent A is inactive.
  EXPECT_FALSE(s.find_path("A/B")->is_live());

  // An instance's own references stay inside it; a leading "/" reaches the scene.
  engine::GameObject* placed = s.find_path("Placed");
  const auto& comps = placed->components();
  // The instance's Holder is added after the template's, not merged into it, so the two are told
  // apart by index.
  ASSERT_EQ(comps.size(), 2u);
  EXPECT_EQ(static_cast<Holder&>(*comps[0]).one->path(), "Placed/Inner");
  EXPECT_EQ(static_cast<Holder&>(*comps[0]).many[0].get(), placed);
  EXPECT_EQ(static_cast<Holder&>(*comps[1]).one->path(), "A/C");
  EXPECT_EQ(static_cast<Holder&>(*comps[1]).many[0]->path(), "Later");  // listed after the instance
  // Placed gives no tag of its own, so it keeps the template's.
  EXPECT_EQ(placed->tag, "Fail");

  engine::GameObject& copy = engine::spawn(h->tmpl);
  // The copy's "Inner" is its own child, not the one under Placed.
  EXPECT_EQ(copy.get<Holder>()->one->parent(), &copy);
  // Placed also comes from Box, yet the count is 1: only the spawned copy is counted.
  EXPECT_EQ(s.copies("Box"), 1);
  // The list holds two entries, so index 2 is past its end and must throw.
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

// Hostile or mistyped data of every kind is refused with "file:line: problem", never an abort,
// a hang or a flood of objects.
TEST_F(SceneLoaderTest, HostileFilesAreRefusedWithTheFileTheLineAndTheProblem) {
  auto holder = [](const std::string& fields) {  // the fields given start on line 3
    return "{\"objects\": [{\"name\": \"A\",\n  \"components\": [{\"type\": \"Holder\", " + fields + "}]}]}";
  };
  // `kids` is the opening of an instance up to "T"; the number and the closing are added here.
  // With n = 140, T0 holds T1 and so on down to the empty T139, past the limit of 128 levels.
  // "Last" is there to follow the comma left after the final T.
  auto chain = [](int n, const std::string& kids) {  // templates T0 -> T1 -> ... each holding the next
    std::string t = "{\"templates\": {\n";
    for (int i = 0; i < n; ++i)
      t += "\"T" + std::to_string(i) + "\": {\"children\": [" + (i + 1 < n ? kids + std::to_string(i + 1) + "\"}" : "") + "]},\n";
    return t + "\"Last\": {}}}";
  };
  // 2^18 objects from 19 small templates; the biggest sorts first, so it is the one refused.
  std::string doubling = "{\"templates\": {\n";
  // k = 0 writes "s" with no children, k = 1 writes "r" holding two "s", and k = 18 writes "a"
  // holding two "b". The innermost objects of "a" alone number 2^18 = 262,144, over the limit of
  // 200,000.
  for (int k = 0; k <= 18; ++k) {
    // At k = 0 this is "t", which no template defines, but it goes unused because "s" gets no
    // children.
    const std::string lower(1, static_cast<char>('a' + 19 - k));
    doubling += "\"" + std::string(1, static_cast<char>('a' + 18 - k)) + "\": {\"children\": [" +
                (k ? "{\"instance\": \"" + lower + "\"}, {\"instance\": \"" + lower + "\"}" : "") + "]}" +
                (k < 18 ? ",\n" : "}}");
  }
  // Twenty templates of 10,101 objects each: none alone is near the limit, together they pass it.
  std::string many_templates = "{\"templates\": {\"t0\": {\"children\": [{}";
  // t0 is itself and 100 children, 101 objects; t1 is itself and 100 copies of t0, 10,101. The
  // twenty u templates then make 202,020, with no "objects" in the file at all.
  for (int i = 1; i < 100; ++i) many_templates += ", {}";
  many_templates += "]}, \"t1\": {\"children\": [{\"instance\": \"t0\"}";
  for (int i = 1; i < 100; ++i) many_templates += ", {\"instance\": \"t0\"}";
  many_templates += "]}";
  for (int i = 0; i < 20; ++i) many_templates += ",\n\"u" + std::to_string(i) + "\": {\"instance\": \"t1\"}";
  many_templates += "}}";
  // 30 copies of 40 bodies.
  std::string bodies = "{\"templates\": {\"B\": {\"children\": [";
  // 30 copies of 40 make 1,200 bodies against a limit of 1,000, while the 1,230 objects stay far
  // below the object limit, so only the body count can refuse the file.
  for (int i = 0; i < 40; ++i) bodies += std::string(i ? "," : "") + "{\"components\": [{\"type\": \"RigidBody\"}]}";
  bodies += "]}},\n\"objects\": [";
  for (int i = 0; i < 30; ++i) bodies += std::string(i ? "," : "") + "{\"instance\": \"B\"}";
  bodies += "]}";
  // Twenty thousand copies of a 1,600-character text: few objects, much copied.
  const std::string copied_text = "{\"templates\": {\"T\": {\"components\": [{\"type\": \"Text\", \"text\": \"" +
                                  std::string(1600, 'x') + "\"}]}, \"U\": {\"children\": [" + [] {
                                    std::string u;
                                    for (int i = 0; i < 100; ++i) u += std::string(i ? "," : "") + "{\"instance\": \"T\"}";
                                    return u;
                                  }() + "]}},\n\"objects\": [" + [] {
                                    std::string o;
                                    for (int i = 0; i < 200; ++i) o += std::string(i ? "," : "") + "{\"instance\": \"U\"}";
                                    return o;
                                  }() + "]}";
  // One character over the limit, to pin the boundary; the message gives the length found.
  const std::string long_text = "{\"objects\": [{\"name\": \"A\",\n  \"components\": [{\"type\": \"Text\",\n \"text\": \"" +
                                std::string(4097, 'x') + "\"}]}]}";
  const std::string deep_json = "{\"objects\": [\n" + std::string(300, '[') + std::string(300, ']') + "]}";
  const std::string outside = (std::filesystem::temp_directory_path() / ("busline-outside-" + std::to_string(::getpid()) + ".json")).string();
  // Valid JSON, so the link to it can only be refused for where it leads, not for what it holds.
  std::ofstream(outside) << "{}";
  std::filesystem::create_symlink(outside, dir_ / "scenes" / "link.json");

  struct Case {
    std::string text;
    const char* line;
    const char* problem;
  };
  // A bare ":" asks only that the file be named with a position, without fixing the line. The
  // numbers sit on different edges: 1e400 does not fit a double and fails as "number overflow",
  // while 1e300 fits a double but not a float and is "out of range". For the int field, 1e10 and
  // -3000000000 are past 32 bits, and 18446744073709551615 is past signed 64 bits too.
  const Case cases[] = {
      // Wrong JSON types where the loader reads values itself.
      {"{\"materials\": {\"M\":\n {\"color\": \"red\"}}}", ":2:", "expected [r, g, b] or [r, g, b, a]"},
      {"{\"materials\": {\"M\": {\n \"color\": [\"r\", 0, 0]}}}", ":2:", "expected [r, g, b] or [r, g, b, a]"},
      {"{\"materials\": {\"M\": {\n \"texture\": 5}}}", ":2:", "expected a texture name"},
      {"{\"materials\": {\"M\": {\n \"unlit\": \"yes\"}}}", ":2:", "expected true or false"},
      {"{\"materials\": {\"M\": {\n \"tiling\": [1e300, 1]}}}", ":2:", "number out of range"},
      {"{\n \"ambient\": [\"a\", \"b\", \"c\", \"d\"]}", ":2:", "expected [r, g, b, a]"},
      {"{\"objects\": [{\"name\": \"A\",\n \"position\": [1e400, 0, 0]}]}", ":2:", "number overflow"},
      {"{\"objects\": [{\"name\": \"A\",\n \"position\": [1e300, 0, 0]}]}", ":2:", "number out of range"},
      {"{\"objects\": [\n {\"name\": 5}]}", ":2:", "expected a text"},
      {"{\"objects\": [{\"name\": \"A\", \"children\": [\n 5]}]}", ":2:", "expected an object description"},
      {"{\"objects\": [{\"name\": \"A\",\n \"instance\": 5}]}", ":2:", "\"instance\" must name a template"},
      // Field values the component classes read.
      {holder("\n \"n\": 1e10"), ":3:", "number out of range"},
      {holder("\n \"n\": -3000000000"), ":3:", "number out of range"},
      {holder("\n \"n\": 18446744073709551615"), ":3:", "number out of range"},
      {holder("\n \"one\": \"#\""), ":3:", "\"#\" is not a child number"},
      {holder("\n \"one\": \"#x\""), ":3:", "\"#x\" is not a child number"},
      {holder("\n \"many\": [\".\", \"A/#99999999999999999999\"]"), ":3:", "is not a child number"},
      {holder("\n \"label\": 5"), ":3:", "expected an object path"},
      // Template cycles, nesting and counts.
      {"{\"templates\": {\n \"A\": {\"children\": [{\"instance\": \"A\"}]}}}", ":2:", "template \"A\" contains itself (A -> A)"},
      {"{\"templates\": {\n \"A\": {\"children\": [{\"instance\": \"B\"}]},\n \"B\": {\"children\": [{\"instance\": \"A\"}]}}}",
       ":2:", "template \"A\" contains itself (A -> B -> A)"},
      {"{\"templates\": {\n \"A\": {\"instance\": \"A\"}}}", ":2:", "template \"A\" contains itself"},
      {chain(140, "{\"instance\": \"T"), ":", "objects nest deeper than 128 levels"},
      {doubling, ":", "more than 200000 objects in one scene"},
      {many_templates, ":", "more than 200000 objects in one scene, its templates and their copies counted"},
      {bodies, ":", "more than 1000 rigid bodies in one scene"},
      {copied_text, ":", "templates copy more than 2000000 values into one scene"},
      {long_text, ":3:", "a text longer than 4096 characters (4097)"},
      {deep_json, ":2:", "arrays and objects nest deeper than 256 levels"},
      // Includes stay inside the data folder.
      {"{\"include\": [\n \"/etc/passwd\"]}", ":2:", "an included file is a name relative to the scenes folder"},
      {"{\"include\": [\n \"../../x.json\"]}", ":2:", "is outside the data folder"},
      {"{\"include\": [\n \"link.json\"]}", ":2:", "\"link.json\" is outside the data folder"},
  };
  for (const Case& c : cases) {
    const std::string err = load_error(c.text);
    // Some of these texts are very long, so a failure prints only the first 300 characters.
    EXPECT_NE(err.find("Bad.json" + std::string(c.line)), std::string::npos) << c.text.substr(0, 300) << "\n => " << err;
    EXPECT_NE(err.find(c.problem), std::string::npos) << c.text.substr(0, 300) << "\n => " << err;
  }
  // This file lies beside dir_, not in it, so TearDown would leave it behind. The checks above are
  // EXPECTs, which do not end the test, so a failing case still gets here.
  std::filesystem::remove(outside);
}

// A scene or an included file that is a folder, a FIFO or a device is refused at once: a FIFO
// opened for reading would wait for a writer, a folder read as a file aborted.
TEST_F(SceneLoaderTest, ASpecialFileInPlaceOfASceneFileIsRefusedWithoutWaiting) {
  const auto scenes = dir_ / "scenes";
  std::filesystem::create_directory(scenes / "Folder.json");
  ASSERT_EQ(::mkfifo((scenes / "Fifo.json").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((scenes / "inc_fifo.json").c_str(), 0600), 0);
  // /dev/zero never ends, so reading it as a file would not finish. The link also makes the loader
  // judge the target rather than the name in the folder.
  std::filesystem::create_symlink("/dev/zero", scenes / "Zero.json");
  write("Includes.json", "{\"include\": [\"inc_fifo.json\"]}");
  const struct {
    const char* scene;
    const char* file;
    const char* problem;
  } cases[] = {
      {"Folder", "Folder.json", "is a directory, not a file"},
      {"Fifo", "Fifo.json", "is a FIFO, not a file"},
      {"Zero", "Zero.json", "is a device, not a file"},
      {"Includes", "inc_fifo.json", "is a FIFO, not a file"},
  };
  for (const auto& c : cases) {
    std::string err = "(loaded)";
    try {
      // Called directly because load_error would write and load Bad.json, and here the thing
      // already in the folder is what is tested.
      engine::SceneLoader::load(dir_, c.scene, 0);
    } catch (const engine::LoadError& e) {
      err = e.what();
    }
    // No line number is expected: the file is refused before there is any text to count lines in.
    // For "Includes" the name must be that of the included file, not of the scene.
    EXPECT_NE(err.find(std::string(c.file) + ": " + c.problem), std::string::npos) << c.scene << " => " << err;
  }
}

// A scene that does not load leaves the running one as it was, and the game goes on.
TEST_F(SceneLoaderTest, ABadSceneChangeKeepsTheRunningScene) {
  std::ofstream(dir_ / "build.json") << R"({"scenes": ["Good", "Bad"]})";
  write("Good.json", R"({"objects": [{"name": "Still"}]})");
  write("Bad.json", "{\"materials\": {\"M\": {\"color\": \"red\"}}}");
  engine::EngineConfig cfg;
  cfg.data_dir = dir_;
  // Destroys the fixture's engine before the next is built; assigning alone would construct the
  // new one while the old still existed.
  eng_.reset();
  eng_ = std::make_unique<engine::Engine>(cfg);
  eng().load_now("Good");
  eng().request_load("Bad");
  // The request does not load at once: the load and its error message come during the frames
  // below, so capturing can start after it.
  testing::internal::CaptureStderr();
  frames(2);
  const std::string said = testing::internal::GetCapturedStderr();
  // The name and the object are both checked, so a scene that kept its name but lost its contents
  // would fail too.
  EXPECT_EQ(scene().name(), "Good");
  EXPECT_TRUE(scene().find_path("Still"));
  EXPECT_NE(said.find("Bad.json:1: expected [r, g, b] or [r, g, b, a]"), std::string::npos) << said;
}

}  // namespace
