// The driving screen of both modes, at a laptop's, a phone's and a tablet's window, in every control
// scheme and with everything the game may switch on at once (the stuck rescue's hint and button, the
// off-road warning, the instruction banner): the on-screen controls and the rescue cover none of the
// game's own buttons, panels and banners, nor each other, nor the bus as the chase camera shows it;
// the road's middle third stays clear at the controls' height; every instruction card and banner
// fits between the top corners' buttons and boxes, its text whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "../../engine/EngineFixture.h"
#include "driving/Driving.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "frontends/window/ui/UiLayout.h"
#include "game/core/InstructionPanel.h"
#include "game/front_end/LevelSelection.h"
#include "game/front_end/LevelSelection1.h"

namespace {

struct Box {
  std::string what;
  glm::vec4 r;  // x, y, width, height in window pixels
};

bool overlap(const glm::vec4& a, const glm::vec4& b) {
  return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

std::string str(const glm::vec4& r) {
  return std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) + " " +
         std::to_string(static_cast<int>(r.z)) + "x" + std::to_string(static_cast<int>(r.w));
}

class GameplayLayoutTest : public EngineTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::filesystem::path data_dir() const override { return BUSLINE_DATA_DIR; }
  void TearDown() override {
    driving::Settings::control_scheme = 0;
    EngineTest::TearDown();
  }

  void start(const std::string& mode) {
    LevelSelection::LevelNo = LevelSelection1::LevelNo = 0;
    eng().load_now(mode);
    for (int f = 0; f < 60 * 20 && !(driving::controls_live() && scene().find_path("/Controller/Hud/Shown")->active_self()); ++f)
      frames(1);
    frames(60);  // the chase camera settled behind the bus
    ASSERT_TRUE(driving::controls_live());
  }

  engine::GameObject& at(const std::string& path) {
    engine::GameObject* o = scene().find_path(path);
    EXPECT_TRUE(o) << path;
    return *o;
  }

  // What draws or takes a finger at or below `root`: its panels, images, shapes and controls
  // (a label alone is the text of one of them).
  static std::vector<Box> drawn(const window::UiLayout& layout, const engine::GameObject& root) {
    std::vector<Box> out;
    for (const window::UiItem& it : layout.items()) {
      if (!it.image && !it.shape && !it.drive && !it.button) continue;
      for (const engine::GameObject* o = it.object; o; o = o->parent())
        if (o == &root) {
          out.push_back({it.object->path(), it.rect});
          break;
        }
    }
    return out;
  }

  // The bus's solid boxes as the live camera shows them, in window pixels.
  glm::vec4 bus_on_screen(int width, int height) {
    const engine::Camera* cam = nullptr;
    const engine::GameObject* bus = nullptr;
    scene().for_each_object([&](engine::GameObject& o) {
      if (!o.is_live()) return;
      if (const auto* c = o.get<engine::Camera>(); c && c->enabled() && (!cam || c->depth > cam->depth)) cam = c;
      if (!bus && o.tag == "Player") bus = &o;
    });
    EXPECT_TRUE(cam && bus);
    if (!cam || !bus) return {};
    const engine::GameObject& eye = cam->object();
    const glm::mat4 pose = glm::translate(glm::mat4(1.0f), eye.position()) * glm::mat4_cast(eye.rotation());
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(pose);
    const glm::mat4 proj = glm::perspective(glm::radians(cam->fov), static_cast<float>(width) / static_cast<float>(height),
                                            cam->near_clip, cam->far_clip);
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const auto& c : bus->components()) {
      const auto* box = dynamic_cast<const engine::BoxCollider*>(c.get());
      if (!box || box->trigger) continue;
      for (int k = 0; k < 8; ++k) {
        const glm::vec3 corner = box->center + box->size * 0.5f * glm::vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
        const glm::vec4 clip = proj * view * bus->world_matrix() * glm::vec4(corner, 1.0f);
        if (clip.w <= 0.0f) continue;
        const glm::vec2 p((clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(width),
                          (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(height));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
};

TEST_P(GameplayLayoutTest, ControlsAndTheRescueCoverNoneOfTheGamesOwnNorTheBus) {
  const std::string mode = GetParam();
  const bool pick_drop = mode == "Gameplay_Pick_Drop";
  start(mode);
  if (HasFatalFailure()) return;

  // The level's first instruction as its banner.
  engine::GameObject& panel = at(pick_drop ? "/Hud/InstructionPannels/Panel0" : "/Instructions/Panel0");
  panel.set_active(true);
  panel.get<InstructionPanel>()->Dismiss();

  const char* schemes[] = {"Buttons", "Tilt", "Wheel", "Joystick"};
  // A laptop's, a wide and a 4:3 window, and two phones at their pixel ratios (the UI's floor in CSS pixels).
  const struct {
    int w, h;
    float ratio = 1.0f;
  } windows[] = {{1280, 720}, {2400, 1080}, {2048, 1536}, {1480, 720, 2.0f}, {2402, 1082, 2.625f}};
  for (int scheme = 0; scheme < 4; ++scheme) {
    driving::Settings::control_scheme = scheme;
    frames(2);  // the scheme's child on, then its own components started (the tilt fallback's buttons)
    // Shown together, as a bus stuck off the road can have them.
    for (const char* p : {"/Controller/allconttrol/Rescue/Hint", "/Controller/allconttrol/Rescue/BackOnRoad",
                          "/Controller/Hud/Shown/Warning"})
      at(p).set_active(true);
    ASSERT_TRUE(panel.get<InstructionPanel>()->banner);

    std::vector<std::string> ours = {std::string("/Controller/allconttrol/") + schemes[scheme],
                                     "/Controller/allconttrol/Rescue/Hint", "/Controller/allconttrol/Rescue/BackOnRoad"};
    std::vector<std::string> theirs = {"/Controller/allconttrol/CameraButton", "/Controller/PauseButton",
                                       "/Controller/Hud/Shown/Speed",         "/Controller/Hud/Shown/LevelBox",
                                       "/Controller/Hud/Shown/NextStop",      "/Controller/Hud/Shown/Map",
                                       "/Controller/Hud/Shown/Warning",       panel.path()};
    if (pick_drop) theirs.push_back("/Hud/Speed");

    for (const auto& win : windows) {
      SCOPED_TRACE(mode + " " + schemes[scheme] + " " + std::to_string(win.w) + "x" + std::to_string(win.h));
      window::UiLayout layout;
      layout.build(&scene(), win.w, win.h, -1.0, win.ratio);
      const glm::vec4 bus = bus_on_screen(win.w, win.h);
      // The bus stands in the middle of the lower half, clear of the top bar's panels.
      EXPECT_GT(bus.z, win.w * 0.08f) << str(bus);
      EXPECT_NEAR(bus.x + bus.z * 0.5f, win.w * 0.5f, win.w * 0.05f) << str(bus);
      std::vector<std::vector<Box>> mine, others;
      for (const auto& p : ours) mine.push_back(drawn(layout, at(p)));
      for (const auto& p : theirs) others.push_back(drawn(layout, at(p)));
      for (std::size_t i = 0; i < mine.size(); ++i) {
        ASSERT_FALSE(mine[i].empty()) << ours[i] << " is not on screen";
        for (const Box& a : mine[i]) {
          EXPECT_TRUE(a.r.x >= 0 && a.r.y >= 0 && a.r.x + a.r.z <= win.w && a.r.y + a.r.w <= win.h)
              << a.what << " leaves the window: " << str(a.r);
          EXPECT_FALSE(overlap(a.r, bus)) << a.what << " " << str(a.r) << " covers the bus " << str(bus);
          auto against = [&](const std::vector<Box>& group) {
            for (const Box& b : group)
              EXPECT_FALSE(overlap(a.r, b.r)) << a.what << " " << str(a.r) << " covers " << b.what << " " << str(b.r);
          };
          for (std::size_t j = i + 1; j < mine.size(); ++j) against(mine[j]);
          for (const auto& group : others) against(group);
        }
      }
      // The road ahead of the bus: the window's middle third, from the controls' top edge down.
      float controls_top = static_cast<float>(win.h);
      for (const Box& a : mine[0]) controls_top = std::min(controls_top, a.r.y);
      const glm::vec4 road{win.w / 3.0f, controls_top, win.w / 3.0f, win.h - controls_top};
      for (const auto* groups : {&mine, &others})
        for (const auto& group : *groups)
          for (const Box& b : group) EXPECT_FALSE(overlap(road, b.r)) << b.what << " " << str(b.r) << " is on the road " << str(road);
    }
  }
}

TEST_P(GameplayLayoutTest, InstructionCardsAndBannersFitBetweenTheTopCorners) {
  const std::string mode = GetParam();
  const bool pick_drop = mode == "Gameplay_Pick_Drop";
  start(mode);
  if (HasFatalFailure()) return;
  std::vector<std::string> corners = {"/Controller/allconttrol/CameraButton", "/Controller/PauseButton",
                                      "/Controller/Hud/Shown/NextStop", "/Controller/Hud/Shown/Map"};
  if (pick_drop)
    corners.insert(corners.end(), {"/Hud/LevelBox", "/Hud/Speed"});
  else
    corners.push_back("/Controller/Hud/Shown/LevelBox");
  engine::GameObject& panels = at(pick_drop ? "/Hud/InstructionPannels" : "/Instructions");
  // A laptop's, a wide and a 4:3 window, and two phones at their pixel ratios (the UI's floor in CSS pixels).
  const struct {
    int w, h;
    float ratio = 1.0f;
  } windows[] = {{1280, 720}, {2400, 1080}, {2048, 1536}, {1480, 720, 2.0f}, {2402, 1082, 2.625f}};
  for (engine::GameObject* panel : panels.children()) {
    auto* ip = panel->get<InstructionPanel>();
    if (!ip) continue;
    panel->set_active(true);
    frames(1);
    // Written to fit one line: the banner shows the whole message, never cut short.
    const std::string message = ip->text->text;
    EXPECT_EQ(InstructionPanel::one_line(message), message) << panel->path();
    for (bool banner : {false, true}) {
      if (banner) ip->Dismiss();
      for (const auto& win : windows) {
        SCOPED_TRACE(panel->path() + (banner ? " banner " : " card ") + std::to_string(win.w) + "x" + std::to_string(win.h));
        window::UiLayout layout;
        layout.build(&scene(), win.w, win.h, -1.0, win.ratio);
        const std::vector<Box> card = drawn(layout, *panel);
        ASSERT_FALSE(card.empty());
        for (const auto& path : corners)
          for (const Box& b : drawn(layout, at(path)))
            for (const Box& a : card) EXPECT_FALSE(overlap(a.r, b.r)) << a.what << " " << str(a.r) << " runs under " << b.what << " " << str(b.r);
      }
    }
    panel->set_active(false);
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, GameplayLayoutTest, ::testing::Values("Gameplay", "Gameplay_Pick_Drop"));

}  // namespace
