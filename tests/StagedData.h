// A test data folder staged in a scratch folder beside a copy of the game's shared scene kit and its models,
// since scene files may only include files inside their own data folder.
#pragma once
#include <filesystem>
#include <string>

inline std::filesystem::path staged_test_data(const std::string& name, const std::filesystem::path& scratch) {
  namespace fs = std::filesystem;
  const fs::path to = scratch / name;
  fs::remove_all(to);
  fs::create_directories(to);
  fs::copy(fs::path(BUSLINE_TEST_DATA) / name, to, fs::copy_options::recursive);
  fs::copy(fs::path(BUSLINE_DATA_DIR) / "scenes" / "shared", to / "scenes" / "shared", fs::copy_options::recursive);
  fs::create_directory_symlink(fs::path(BUSLINE_DATA_DIR) / "models", to / "models");  // the kit's models
  return to;
}
