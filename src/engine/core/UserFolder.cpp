/*
 * Looks for the folder in the environment first and in the password database last; an unset, empty
 * or relative value falls through to the next source.
 */
#include "engine/core/UserFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace engine {

std::filesystem::path user_folder(const char* variable, const std::filesystem::path& under_home) {
  namespace fs = std::filesystem;
  const char* xdg = std::getenv(variable);
  const char* home = std::getenv("HOME");
  // Returned as it stands: under_home is added to a home folder only.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
  if (home && *home && fs::path(home).is_absolute()) return fs::path(home) / under_home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && fs::path(pw->pw_dir).is_absolute())
    return fs::path(pw->pw_dir) / under_home;
  return {};
}

}  // namespace engine
