// Models: the tiny fixture's mesh, skin and animation as read; damaged files named with what is
// wrong; scene files naming models; a clip that follows the figure's movement and its switch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <fstream>
#include <glm/gtc/matrix_transform.hpp>

#include "../EngineFixture.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Model.h"
#include "engine/render/Render.h"

namespace fs = std::filesystem;

namespace {

const fs::path kTiny = fs::path(BUSLINE_TEST_DATA) / "models" / "tiny.glb";

// Stream-buffer iterators copy each byte as it stands, whitespace included, which a binary model
// needs. A file that can't be opened gives an empty vector rather than an error, so a caller that
// goes on to index into the bytes checks their size first.
std::vector<char> bytes_of(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Gives each test its own scratch tree with the models and scenes folders side by side, the layout
// SceneLoader is handed as its root. The tree is removed after each test, so files written by one
// are not there for the next.
class ModelFiles : public ::testing::Test {
 protected:
  // The process id keeps test processes running at the same time from deleting each other's files.
  fs::path dir_ = fs::temp_directory_path() / ("busline-models-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir_ / "models"); fs::create_directories(dir_ / "scenes"); }
  void TearDown() override { fs::remove_all(dir_); }
  // The stream is a temporary, closed at the end of its statement, so the file is complete on disk
  // before its path is returned. The models folder must already exist, which SetUp sees to.
  fs::path write(const std::string& name, const std::vector<char>& data) {
    const fs::path p = dir_ / "models" / name;
    std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    return p;
  }
};

TEST(Model, TheFixtureReadsAsMeshSkinAndAnimationWithImagesLeftEncoded) {
  const auto m = engine::Model::load(kTiny);
  ASSERT_EQ(m->meshes.size(), 1u);
  ASSERT_EQ(m->meshes[0].primitives.size(), 2u);  // one per material
  for (const auto& p : m->meshes[0].primitives) {
    EXPECT_EQ(p.positions.size(), 24u);
    EXPECT_EQ(p.indices.size(), 36u);
    EXPECT_EQ(p.joints.size(), p.positions.size());
  }
  ASSERT_EQ(m->materials.size(), 2u);
  EXPECT_EQ(m->materials[0].name, "Red");
  EXPECT_EQ(m->materials[1].image, 0);
  ASSERT_EQ(m->images.size(), 1u);
  ASSERT_GE(m->images[0].encoded.size(), 8u);
  // A PNG signature is eight bytes long and has the letters PNG from its second byte, hence the
  // size check before this one.
  EXPECT_EQ(m->images[0].encoded[1], 'P');  // still a PNG, not pixels
  ASSERT_EQ(m->nodes.size(), 3u);
  EXPECT_EQ(m->nodes[2].name, "Tip");
  EXPECT_EQ(m->nodes[2].parent, 1);
  ASSERT_EQ(m->skins.size(), 1u);
  EXPECT_EQ(m->skins[0].joints.size(), 2u);
  EXPECT_NEAR(m->bounds_max.y, 2.0f, 1e-5f);

  const int bend = m->animation("bend");
  // The index is negative when no clip has the name, so the test stops here rather than index the
  // animations with it.
  ASSERT_GE(bend, 0);
  EXPECT_FLOAT_EQ(m->animations[bend].duration, 1.0f);
  // The tip bends 90 degrees about x over the clip: its top (0, 2, 0) ends at (0, 1, 1).
  std::vector<glm::mat4> world, joints;
  const glm::vec4 top(0, 2, 0, 1);
  // Clip -1 plays nothing and leaves the nodes at rest. pose fills world and joint_matrices reads
  // it, so the two are called in this order for each time sampled.
  m->pose(-1, 0.0f, false, world);
  m->joint_matrices(0, world, joints);
  const glm::vec4 rest = joints[1] * top;
  EXPECT_NEAR(rest.y, 2.0f, 1e-4f);
  m->pose(bend, 5.0f, false, world);  // held at the end when not looping
  m->joint_matrices(0, world, joints);
  const glm::vec4 bent = joints[1] * top;
  EXPECT_NEAR(bent.y, 1.0f, 1e-4f);
  EXPECT_NEAR(bent.z, 1.0f, 1e-4f);
  // With a length of 1 s, 1.5 s wraps to 0.5 s, where the bend is 45 degrees and the top's z is
  // sin 45, about 0.707.
  m->pose(bend, 1.5f, true, world);  // looped: halfway
  m->joint_matrices(0, world, joints);
  EXPECT_NEAR((joints[1] * top).z, std::sin(glm::radians(45.0f)), 1e-3f);
}

TEST_F(ModelFiles, DamagedFilesAreRefusedNamingTheFileAndTheProblem) {
  const auto good = bytes_of(kTiny);
  ASSERT_GT(good.size(), 100u);
  auto truncated = good;
  truncated.resize(good.size() / 2);
  auto bad_magic = good;
  bad_magic[0] = 'X';
  auto bad_json = good;
  // The file header takes 12 bytes and the chunk header 8, so the JSON starts at byte 20 and this
  // spoils its second character.
  bad_json[21] = '#';  // inside the JSON chunk
  // The index buffer made to point past the vertices: an accessor's count grown in the JSON text.
  std::string text(good.begin(), good.end());
  auto count_at = text.find("\"count\":24");
  ASSERT_NE(count_at, std::string::npos);
  // The new text is as long as the old, 10 characters, so the chunk lengths and offsets stay right
  // and only the accessor is wrong.
  text.replace(count_at, 10, "\"count\":99");
  const std::vector<char> long_accessor(text.begin(), text.end());
  const struct {
    const char* name;
    std::vector<char> data;
    const char* problem;
  } cases[] = {
      {"empty.glb", {}, ""},
      {"half.glb", truncated, ""},
      {"magic.glb", bad_magic, ""},
      {"json.glb", bad_json, ""},
      {"text.glb", {'h', 'e', 'l', 'l', 'o'}, ""},
      {"beyond.glb", long_accessor, "beyond"},
  };
  for (const auto& c : cases) {
    const fs::path p = write(c.name, c.data);
    try {
      engine::Model::load(p);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const engine::ModelError& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so the message must open
      // with the full path.
      EXPECT_EQ(what.rfind(p.string() + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.problem), std::string::npos) << c.name << ": " << what;
    }
  }
  // A folder or a FIFO named as a model, or as a buffer inside one: refused at once, never read
  // or waited on.
  const fs::path dir = write("any.glb", good).parent_path();
  fs::create_directory(dir / "folder.glb");
  // Opening a FIFO for reading blocks until a writer comes, and none does here: a loader that
  // opened it would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "fifo.glb").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
  std::string json = R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "fifo.bin", "byteLength": 4}]})";
  // GLB chunks are padded to a multiple of four, JSON with spaces: 80 bytes stay 80, 81 would
  // become 84.
  json.resize((json.size() + 3) / 4 * 4, ' ');
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  // The 20 counts the file header and the chunk header, so 80 bytes of JSON make a total of 100.
  // No binary chunk follows, which leaves the buffer's data to come from the named FIFO.
  const std::string glb = "glTF" + le32(2) + le32(static_cast<std::uint32_t>(20 + json.size())) +
                          le32(static_cast<std::uint32_t>(json.size())) + "JSON" + json;
  write("outside.glb", std::vector<char>(glb.begin(), glb.end()));
  for (const char* name : {"folder.glb", "fifo.glb", "outside.glb"}) {
    try {
      engine::Model::load(dir / name);
      ADD_FAILURE() << name << " was accepted";
    } catch (const engine::ModelError& e) {
      const std::string what = e.what();
      EXPECT_TRUE(what.find(std::string(name) + ": is a") != std::string::npos ||
                  what.find("fifo.bin: is a FIFO, not a file") != std::string::npos) << what;
    }
  }
}

TEST_F(ModelFiles, SceneFilesNameModelsAndABadNameIsALoadErrorWithItsLine) {
  write("Tiny.glb", bytes_of(kTiny));
  // The model is pasted in as raw JSON, quotes included, so a bare number can be tried too. The
  // Renderer falls on the fourth line of the file, the line the errors below must name.
  auto scene_with = [&](const std::string& model) {
    std::ofstream(dir_ / "scenes" / "S.json") << "{\n  \"objects\": [\n    {\"name\": \"A\", \"components\": [\n"
                                              << "      {\"type\": \"Renderer\", \"model\": " << model << "}]}\n  ]\n}\n";
  };
  scene_with("\"Tiny\"");
  auto scene = engine::SceneLoader::load(dir_, "S", 0);
  auto* r = scene->find_path("A")->get<engine::Renderer>();
  ASSERT_TRUE(r && r->model.model);
  EXPECT_EQ(r->model.model->nodes.size(), 3u);

  // The second name leads back to the Tiny.glb that does exist, so it has to be refused for its
  // form and not because nothing is found.
  for (const char* bad : {"\"Missing\"", "\"../models/Tiny\"", "\"/etc/passwd\"", "5"}) {
    scene_with(bad);
    try {
      engine::SceneLoader::load(dir_, "S", 0);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const engine::LoadError& e) {
      EXPECT_NE(std::string(e.what()).find("S.json:4"), std::string::npos) << bad << ": " << e.what();
    }
  }
}

class ModelAnimatorTest : public EngineTest {};

TEST_F(ModelAnimatorTest, AWalkAdvancesWithTheDistanceMovedAndOnlyWhileTheFigureIsOn) {
  auto& fig = scene().create_object("Figure");
  auto& walk = add<engine::ModelAnimator>(fig);
  walk.clip = "walk";
  walk.stride = 1.0f;
  frames(1);
  // At a stride of 1, half a unit moved adds 0.5 to the clip's time, whatever the frame took.
  fig.set_local_position(fig.local_position() + glm::vec3(0.0f, 0.0f, 0.5f));
  frames(1);
  EXPECT_NEAR(walk.time(), 0.5f, 1e-5f);
  frames(10);  // standing: no steps
  EXPECT_NEAR(walk.time(), 0.5f, 1e-5f);
  fig.set_active(false);
  fig.set_local_position(fig.local_position() + glm::vec3(0.0f, 0.0f, 0.25f));
  frames(5);
  EXPECT_NEAR(walk.time(), 0.5f, 1e-5f);
  // Both moves come before the next frame, so the animator must take its new starting point when
  // switched on. Only the second 0.25 counts: 0.5 + 0.25 = 0.75, not 1.0.
  fig.set_active(true);  // moved while off: not walked
  fig.set_local_position(fig.local_position() + glm::vec3(0.0f, 0.0f, 0.25f));
  frames(1);
  EXPECT_NEAR(walk.time(), 0.75f, 1e-5f);
  fig.set_local_position(fig.local_position() + glm::vec3(0.0f, 0.0f, 40.0f));  // put somewhere else: no stride for it
  frames(1);
  EXPECT_NEAR(walk.time(), 0.75f, 1e-5f);

  auto& idle = scene().create_object("Idle");
  auto& timed = add<engine::ModelAnimator>(idle);
  timed.clip = "sit";
  // This clip runs by the clock though its figure never moves: 60 frames are one second.
  frames(60);
  EXPECT_NEAR(timed.time(), 1.0f, 1e-3f);
}

}  // namespace

namespace {

TEST(Model, EveryGeneratedModelLoads) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(fs::path(BUSLINE_DATA_DIR) / "models")) {
    if (e.path().extension() != ".glb") continue;
    ++n;
    const auto m = engine::Model::load(e.path());
    EXPECT_FALSE(m->meshes.empty()) << e.path();
    if (e.path().stem().string().rfind("Person", 0) == 0) {
      EXPECT_GE(m->animation("walk"), 0) << e.path();
      EXPECT_GE(m->animation("sit"), 0) << e.path();
    }
  }
  // Without this count a folder holding no models would pass, as the loop would check nothing.
  EXPECT_GT(n, 0);
}

}  // namespace

namespace {

class DoorTest : public EngineTest {};

TEST_F(DoorTest, TheDoorLeafSlidesOpenAndShutWithTheDoorParameter) {
  auto& door = scene().create_object("Door");
  door.set_local_position({1.28f, 1.3f, 3.7f});
  auto& leaf = scene().create_object("Leaf", &door);
  auto& r = add<engine::Renderer>(leaf);
  r.model.name = "BusDoor";
  auto& anim = add<engine::Animator>(door);
  anim.drive = "door";
  anim.set_offset = {0.12f, 0.0f, -1.15f};
  anim.seconds = 0.8f;
  frames(1);
  // Taken after a frame at rest, and in world space, since the leaf is a child of the door that
  // carries the animator.
  const glm::vec3 shut = leaf.position();
  anim.set_bool("door", true);
  frames(24);  // 0.4 s: half way
  // Half of the 1.15 slide is 0.575. At an even speed one frame moves the leaf 1.15 / 48, about
  // 0.024, so the tolerance is a little under one frame.
  EXPECT_NEAR(leaf.position().z, shut.z - 0.575f, 0.02f);
  // Far more than the 24 frames still needed: the leaf must stop at the full offset and not run
  // past it.
  frames(60);
  EXPECT_NEAR(leaf.position().x, shut.x + 0.12f, 1e-3f);
  EXPECT_NEAR(leaf.position().z, shut.z - 1.15f, 1e-3f);
  anim.set_bool("door", false);
  frames(60);
  EXPECT_NEAR(glm::length(leaf.position() - shut), 0.0f, 1e-3f);
}

}  // namespace
