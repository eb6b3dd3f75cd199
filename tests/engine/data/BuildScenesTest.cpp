// Every scene of the build loads from the game's data, and every template in it builds.
#include <gtest/gtest.h>

#include "../EngineFixture.h"
#include "engine/data/LoadContext.h"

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
    frames(5);
  }
  // The names the code loads that are not scene names reach scenes of the build.
  for (const char* alias : {"mainmenu", "Levelselection"}) {
    SCOPED_TRACE(alias);
    EXPECT_NO_THROW(eng().load_now(alias));
  }
}

}  // namespace
