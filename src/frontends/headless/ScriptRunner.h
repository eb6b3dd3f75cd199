// `busline script`: runs scenario files headless at 60 frames per second and checks expectations.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace headless {

struct ScriptOptions {
  std::vector<std::string> files;
  std::optional<std::filesystem::path> save;  // one store for every file instead of a fresh one each
  std::filesystem::path data_dir;
};

// Prints one line per failed expectation and "N passed, N failed"; returns 0 only if all passed.
int run_scripts(const ScriptOptions& options);

}  // namespace headless
