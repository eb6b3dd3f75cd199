// A pick-and-drop scene with more levels than the staged ones: level 10 plays with nothing of
// levels 0 to 9, and without a single warning, so "nothing happened" is never a routine cut short.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../StagedData.h"

namespace {

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(PickDropLevelTen, BuildsOnlyTheBusAndItsLevelAndReactsOnlyToFailures) {
  const auto scratch = std::filesystem::temp_directory_path() / "busline-pick-drop-level10";
  std::filesystem::create_directories(scratch);
  const std::filesystem::path data = staged_test_data("pick_drop_level10", scratch);
  const auto out = scratch / "out.txt", err = scratch / "err.txt";
  const std::string cmd = std::string("\"") + BUSLINE_EXE + "\" script --data \"" + data.string() + "\" \"" +
                          (data / "level10.scn").string() + "\" >\"" + out.string() + "\" 2>\"" + err.string() + "\"";
  const int status = std::system(cmd.c_str());

  EXPECT_EQ(status, 0) << text_of(out);
  EXPECT_EQ(text_of(err).find("warning:"), std::string::npos) << text_of(err);
  std::filesystem::remove_all(scratch);
}

}  // namespace
