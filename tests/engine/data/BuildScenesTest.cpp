// Every scene of the build loads from the game's data, every template in it builds, and every image
// file its widgets name is there.
#include <gtest/gtest.h>

#include "../EngineFixture.h"
#include "engine/data/LoadContext.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widgets.h"

namespace {

class BuildScenesTest : public EngineTest {
 protected:
  std::filesystem::path data_dir() const override { return BUSLINE_DATA_DIR; }
};

TEST_F(BuildScenesTest, EverySceneLoadsAndRunsAFewFrames) {
  ASSERT_FALSE(eng().build().scenes.empty());
  for (const std::string& name : eng().build().scenes) {
    SCOPED_TRACE(name);
    EXPECT_NO_THROW(eng().load_now(name));
    // A missing image would only draw white, with a warning in a window run: caught here instead.
    eng().scene()->for_each_object([&](engine::GameObject& o) {
      if (const auto* im = o.get<engine::Image>(); im && im->texture.ends_with(".png")) {
        EXPECT_TRUE(std::filesystem::is_regular_file(data_dir() / im->texture)) << o.name() << ": " << im->texture;
      }
    });
    frames(5);
  }
  // The names the code loads that are not scene names reach scenes of the build.
  for (const char* alias : {"mainmenu", "Levelselection"}) {
    SCOPED_TRACE(alias);
    EXPECT_NO_THROW(eng().load_now(alias));
  }
}

}  // namespace
