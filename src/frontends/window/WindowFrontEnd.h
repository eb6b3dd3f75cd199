// The window front end (desktop and web): the game in an SDL2 window with OpenGL, SDL_mixer sound and SDL_ttf text.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace window {

// Runs the game until the window closes or the game quits. `args` are the command line after the
// program name; `before_first_scene` runs once the platform reports the device's memory, before the
// first scene and any --set (the game applies its device tier there, so --scene gets it too).
// Returns the process exit status (2 for a bad command line).
int run(const std::vector<std::string>& args, const std::filesystem::path& data_dir,
        const std::function<void()>& before_first_scene = {});

}  // namespace window
