// A track level whose level object lacks a child its script switches: only the steps that need the
// child end, each with one warning line, and the level plays on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../StagedData.h"

namespace {

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(IncompleteTrackLevel, EachStepNeedingTheMissingChildEndsWithOneWarning) {
  const auto scratch = std::filesystem::temp_directory_path() / "busline-incomplete-track-level";
  std::filesystem::create_directories(scratch);
  const std::filesystem::path data = staged_test_data("track_incomplete", scratch);
  const auto out = scratch / "out.txt", err = scratch / "err.txt";
  const std::string cmd = std::string("\"") + BUSLINE_EXE + "\" script --data \"" + data.string() + "\" \"" +
                          (data / "incomplete_level.scn").string() + "\" >\"" + out.string() + "\" 2>\"" + err.string() + "\"";
  const int status = std::system(cmd.c_str());

  // The scenario's own expectations: what came before the missing child stayed done, the rest of
  // that step did not happen, and later flows still ran.
  std::ostringstream said;
  for (auto& l : lines_of(out)) said << l << "\n";
  EXPECT_EQ(status, 0) << said.str();

  // Two steps need child 1 (the build and the pick-up's hand-back): one warning line each, naming it.
  std::vector<std::string> warnings;
  for (auto& l : lines_of(err))
    if (l.rfind("warning:", 0) == 0) warnings.push_back(l);
  ASSERT_EQ(warnings.size(), 2u) << said.str();
  EXPECT_NE(warnings[0].find("Gameplay1"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("Player1"), std::string::npos) << warnings[1];
  for (auto& w : warnings) EXPECT_NE(w.find("Levels/L0\": has no child 1"), std::string::npos) << w;
  std::filesystem::remove_all(scratch);
}

}  // namespace
