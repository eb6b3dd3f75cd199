// Every screen of the menus and of both modes' levels, as a phone or tablet shows it (its size in CSS
// pixels and its pixel ratio) and at the desktop's 16:9, 19.5:9 and 4:3: every control a finger can
// reach is at least 48 CSS pixels each way and overlaps no other, every text that shows is at least
// 14 CSS pixels and stands out 4.5:1 from what is drawn behind it (the 3D view counted at its worst,
// black or white), and nothing leaves the window. The volume knob is grabbed and dragged from full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../../engine/EngineFixture.h"
#include "driving/Driving.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widgets.h"
#include "frontends/window/ui/PointerInput.h"
#include "frontends/window/ui/UiLayout.h"
#include "game/front_end/LevelSelection.h"
#include "game/front_end/LevelSelection1.h"

namespace {

struct Device {
  const char* name;
  int css_w, css_h;
  float ratio;
};

const Device kDevices[] = {
    {"mid phone", 915, 412, 2.625f}, {"small phone", 740, 360, 2.0f}, {"tablet", 1280, 800, 2.0f},
    {"desktop 16:9", 1280, 720, 1.0f}, {"desktop 19.5:9", 2340, 1080, 1.0f}, {"tablet 4:3", 1024, 768, 2.0f},
};

// A screen: its scene, and what the player opens on it before it is looked at.
struct Screen {
  const char* name;
  const char* scene;
  std::vector<const char*> open = {};   // objects switched on, in order
  std::vector<const char*> press = {};  // then buttons pressed, in order
};

const Screen kScreens[] = {
    {"main menu", "Mainmenu", {}},
    {"settings", "Mainmenu", {"Canvas/Menu/Settings"}},
    {"quit", "Mainmenu", {"Canvas/Menu/Exit"}},
    {"garage", "Vehicale Selection", {}},
    {"garage, a bus for sale", "Vehicale Selection", {}, {"Canvas/Garage/Right"}},
    {"garage, cash short", "Vehicale Selection", {"Canvas/CashShort"}},
    {"garage, bought", "Vehicale Selection", {"Canvas/Bought"}},
    {"modes", "Mode Selection", {}},
    {"track levels", "Level Selection_Dangrous Track", {}},
    {"a level starting", "Level Selection_Dangrous Track", {"Canvas/Loading"}},
    {"pick-and-drop levels", "Level Selection_Pick and Drop", {}},
    {"track level", "Gameplay", {}},
    {"track level loading", "Gameplay", {"/Controller/start_Loading"}},
    {"track pause", "Gameplay", {"/Controller/pausep"}},
    {"track failed", "Gameplay", {"/Controller/failp"}},
    {"track complete", "Gameplay", {"/Controller/completep"}},
    {"pick-and-drop level", "Gameplay_Pick_Drop", {}},
    {"pick-and-drop pause", "Gameplay_Pick_Drop", {"/Controller/pausep"}},
    {"pick-and-drop failed", "Gameplay_Pick_Drop", {"/Controller/failp"}},
    {"pick-and-drop complete", "Gameplay_Pick_Drop", {"/Controller/completep"}},
};

std::string str(const glm::vec4& r) {
  return std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) + " " +
         std::to_string(static_cast<int>(r.z)) + "x" + std::to_string(static_cast<int>(r.w));
}

bool overlap(const glm::vec4& a, const glm::vec4& b) {
  return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

bool contains(const glm::vec4& r, glm::vec2 p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w; }

glm::vec2 centre(const glm::vec4& r) { return {r.x + r.z * 0.5f, r.y + r.w * 0.5f}; }

// WCAG's relative luminance of an sRGB colour, and the contrast of two.
float luminance(glm::vec3 c) {
  auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float contrast(glm::vec3 a, glm::vec3 b) {
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
// Blending as the window does it, on the sRGB values.
glm::vec3 over(glm::vec4 src, glm::vec3 dst) { return glm::vec3(src) * src.a + dst * (1.0f - src.a); }

// The painter's looks of a control that cannot be pressed: its plate faded, its texts less so.
constexpr glm::vec4 kDisabledPlate{0.78f, 0.78f, 0.78f, 0.5f};
constexpr float kDisabledText = 0.7f;
constexpr glm::vec4 kButtonPlate{0.16f, 0.42f, 0.82f, 0.95f};

class MenuLayoutTest : public EngineTest {
 protected:
  std::filesystem::path data_dir() const override { return BUSLINE_DATA_DIR; }
  void TearDown() override {
    driving::Settings::control_scheme = 0;
    EngineTest::TearDown();
  }

  void show(const Screen& s) {
    LevelSelection::LevelNo = LevelSelection1::LevelNo = 0;
    eng().load_now(s.scene);
    const bool level = std::string(s.scene).rfind("Gameplay", 0) == 0;
    if (level) {
      for (int f = 0; f < 60 * 20 && !(driving::controls_live() && scene().find_path("/Controller/Hud/Shown")->active_self()); ++f)
        frames(1);
      frames(60);
      ASSERT_TRUE(driving::controls_live());
    } else {
      frames(60 * 4);  // past the loading panel
    }
    for (const char* path : s.open) {
      engine::GameObject* o = scene().find_path(path);
      ASSERT_TRUE(o) << path;
      o->set_active(true);
    }
    for (const char* path : s.press) {
      engine::GameObject* o = scene().find_path(path);
      ASSERT_TRUE(o && o->get<engine::Button>()) << path;
      o->get<engine::Button>()->press();
    }
    frames(2);
  }

  // The colour behind a point of item k's text, over a 3D view of the given colour.
  static glm::vec3 behind(const window::UiLayout& layout, std::size_t k, glm::vec2 p, glm::vec3 view) {
    const auto& items = layout.items();
    glm::vec3 c = view;
    for (std::size_t j = 0; j <= k; ++j) {  // the item's own card too: drawn before its text
      const window::UiItem& it = items[j];
      if (!contains(it.rect, p)) continue;
      if (it.backdrop.a > 0.0f) {
        c = over(it.backdrop, c);
        continue;
      }
      const bool disabled = it.button && !it.button->interactable;
      glm::vec4 plate(0.0f);
      if (it.image && it.image->texture.empty() && !(it.image->filled && it.image->fill() < 1.0f))
        plate = it.image->color;
      else if (!it.image && (it.button || it.drive))
        plate = kButtonPlate;
      if (disabled) plate *= kDisabledPlate;
      if (plate.a > 0.0f) c = over(plate * glm::vec4(1, 1, 1, it.alpha), c);
    }
    return c;
  }

  // Whether a later item that takes the pointer (and is not part of the same control) covers the point.
  static bool covered(const window::UiLayout& layout, std::size_t k, glm::vec2 p) {
    const auto& items = layout.items();
    for (std::size_t j = k + 1; j < items.size(); ++j)
      if (items[j].blocks && contains(items[j].rect, p) && (items[k].handler < 0 || items[j].handler != items[k].handler))
        return true;
    return false;
  }

  void check(const Screen& s, const Device& d) {
    const int w = static_cast<int>(std::lround(d.css_w * d.ratio)), h = static_cast<int>(std::lround(d.css_h * d.ratio));
    SCOPED_TRACE(std::string(s.name) + " on the " + d.name + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");
    window::UiLayout layout;
    layout.build(&scene(), w, h, -1.0, d.ratio);
    const auto& items = layout.items();
    const float css = 1.0f / d.ratio;  // CSS pixels per window pixel
    std::vector<std::size_t> controls;
    for (std::size_t k = 0; k < items.size(); ++k) {
      const window::UiItem& it = items[k];
      const std::string what = it.object ? it.object->path() : "?";
      if (it.button || it.slider || it.drive) {
        // Reachable: a finger on its middle gets it (the wheel's steer area over its arrows, say).
        if (layout.hit(centre(it.rect)) != static_cast<int>(k)) continue;
        controls.push_back(k);
        EXPECT_GE(it.rect.z * css, 48.0f - 0.01f) << what << " is narrow: " << str(it.rect);
        EXPECT_GE(it.rect.w * css, 48.0f - 0.01f) << what << " is low: " << str(it.rect);
        EXPECT_TRUE(it.rect.x >= 0 && it.rect.y >= 0 && it.rect.x + it.rect.z <= w + 0.5f && it.rect.y + it.rect.w <= h + 0.5f)
            << what << " leaves the window: " << str(it.rect);
      }
      if (it.text && !it.text->text.empty() && it.text->color.a > 0.0f && !covered(layout, k, centre(it.rect))) {
        EXPECT_GE(it.text->font_size * layout.scale() * css, 14.0f - 0.01f) << what << " \"" << it.text->text << "\" is small";
        glm::vec4 ink = it.text->color * glm::vec4(1, 1, 1, it.alpha);
        if (it.handler >= 0) {
          const window::UiItem& hd = items[static_cast<std::size_t>(it.handler)];
          if (hd.button && !hd.button->interactable) ink.a *= kDisabledText;
        }
        float worst = 1e9f;
        for (const glm::vec3 view : {glm::vec3(0.0f), glm::vec3(1.0f)}) {
          const glm::vec3 back = behind(layout, k, centre(it.rect), view);
          worst = std::min(worst, contrast(over(ink, back), back));
        }
        EXPECT_GE(worst, 4.5f) << what << " \"" << it.text->text << "\" has a contrast of " << worst;
      }
    }
    for (std::size_t a = 0; a < controls.size(); ++a)
      for (std::size_t b = a + 1; b < controls.size(); ++b) {
        const window::UiItem &x = items[controls[a]], &y = items[controls[b]];
        const glm::vec4 rx = x.slider ? window::slider_reach(x.rect) : x.rect;
        const glm::vec4 ry = y.slider ? window::slider_reach(y.rect) : y.rect;
        EXPECT_FALSE(overlap(rx, ry)) << x.object->path() << " " << str(rx) << " overlaps " << y.object->path() << " " << str(ry);
      }
  }
};

TEST_F(MenuLayoutTest, EveryScreenFitsAFingerAndReadsAtEverySize) {
  for (const Screen& s : kScreens) {
    show(s);
    if (HasFatalFailure()) return;
    for (const Device& d : kDevices) check(s, d);
  }
}

// The scale follows the screen's size in CSS pixels: a phone's UI is larger than its pixels alone
// would make it, a tablet's and a desktop window's are fitted as before.
TEST_F(MenuLayoutTest, ThePhysicalFloorShrinksTheCanvasOnlyOnSmallScreens) {
  const struct {
    Device d;
    glm::vec2 canvas;
  } cases[] = {
      {kDevices[0], {1525.0f, 686.7f}}, {kDevices[1], {1233.3f, 600.0f}}, {kDevices[2], {1280.0f, 800.0f}},
      {kDevices[3], {1280.0f, 720.0f}}, {{"tiny phone", 568, 320, 2.0f}, {1200.0f, 676.0f}},
  };
  for (const auto& c : cases) {
    window::UiLayout layout;
    layout.build(nullptr, static_cast<int>(std::lround(c.d.css_w * c.d.ratio)), static_cast<int>(std::lround(c.d.css_h * c.d.ratio)),
                 -1.0, c.d.ratio);
    EXPECT_NEAR(layout.canvas().x, c.canvas.x, 1.0f) << c.d.name;
    EXPECT_NEAR(layout.canvas().y, c.canvas.y, 1.0f) << c.d.name;
  }
}

// At full volume (a fresh install) the knob stands centred on the bar's right end: a finger on it
// takes the slider, and a drag to the left turns the volume down.
TEST_F(MenuLayoutTest, TheVolumeKnobIsGrabbedAndDraggedFromFull) {
  show(kScreens[1]);
  if (HasFatalFailure()) return;
  engine::GameObject* o = scene().find_path("Canvas/Menu/Settings/VolumeSlider");
  ASSERT_TRUE(o);
  auto* slider = o->get<engine::Slider>();
  ASSERT_TRUE(slider);
  ASSERT_FLOAT_EQ(slider->value(), slider->max_value);
  for (const Device& d : {kDevices[0], kDevices[1], kDevices[2]}) {
    SCOPED_TRACE(d.name);
    slider->set_value(slider->max_value);
    const int w = static_cast<int>(std::lround(d.css_w * d.ratio)), h = static_cast<int>(std::lround(d.css_h * d.ratio));
    window::UiLayout layout;
    layout.build(&scene(), w, h, -1.0, d.ratio);
    const int k = layout.find(o->id());
    ASSERT_GE(k, 0);
    const glm::vec4 r = layout.items()[static_cast<std::size_t>(k)].rect;
    // The touch area is taller than the bar drawn in it, and 48 CSS pixels at the least.
    EXPECT_GE(r.w / d.ratio, 48.0f);
    const float knob = window::slider_knob(r);
    // Every point of the knob as drawn reaches the slider, the part beyond the bar's end too.
    const glm::vec2 knob_centre(r.x + r.z, r.y + r.w * 0.5f);
    for (const glm::vec2 at : {knob_centre, knob_centre + glm::vec2(knob * 0.45f, 0.0f), knob_centre - glm::vec2(knob * 0.45f, 0.0f),
                               knob_centre + glm::vec2(0.0f, std::min(knob, r.w) * 0.45f)})
      EXPECT_EQ(layout.hit(at), k) << at.x << "," << at.y << " for the knob at " << knob_centre.x;

    // A finger put on the knob's outer half and dragged to the bar's middle.
    window::PointerInput pointer;
    const glm::vec2 to_pixels(1.0f, 1.0f), size(static_cast<float>(w), static_cast<float>(h));
    auto touch = [&](Uint32 type, glm::vec2 at) {
      SDL_Event e{};
      e.type = type;
      e.tfinger.fingerId = 1;
      e.tfinger.x = at.x / size.x;
      e.tfinger.y = at.y / size.y;
      pointer.handle(e, layout, size, to_pixels);
      pointer.before_step(eng(), layout);
      eng().step(1.0 / 60.0);
      pointer.after_step(eng());
    };
    touch(SDL_FINGERDOWN, knob_centre + glm::vec2(knob * 0.3f, 0.0f));
    EXPECT_FLOAT_EQ(slider->value(), slider->max_value);
    touch(SDL_FINGERMOTION, {r.x + r.z * 0.5f, knob_centre.y});
    touch(SDL_FINGERUP, {r.x + r.z * 0.5f, knob_centre.y});
    EXPECT_NEAR(slider->value(), slider->min_value + 0.5f * (slider->max_value - slider->min_value), 0.02f);
  }
}

}  // namespace
