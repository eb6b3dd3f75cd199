// The user's own folders, as the XDG base directories name them.
#pragma once
#include <filesystem>

namespace engine {

// $VARIABLE when it is an absolute path (a relative one is to be ignored), else HOME/under_home,
// else the same under the user's home folder from the password database; empty if none is known.
std::filesystem::path user_folder(const char* variable, const std::filesystem::path& under_home);

}  // namespace engine
