// The window front end (desktop and web): the game in an SDL2 window with OpenGL, SDL_mixer sound and SDL_ttf text.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace window {

// Runs the game until the window closes, Esc is pressed or the game quits. `args` are the command
// line after the program name; returns the process exit status (2 for a bad command line).
int run(const std::vector<std::string>& args, const std::filesystem::path& data_dir);

}  // namespace window
