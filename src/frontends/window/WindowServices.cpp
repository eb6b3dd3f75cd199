// Platform and advert services of the window front end.
#include "frontends/window/WindowServices.h"
#ifdef __EMSCRIPTEN__
#include "frontends/window/WebPlatform.h"
#endif

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace window {

void WindowPlatform::set_quality_level(int level) {
  const int clamped = std::clamp(level, 0, 2);
  if (clamped != level) std::fprintf(stderr, "busline: quality level %d is out of 0..2; using %d\n", level, clamped);
  Platform::set_quality_level(clamped);
}

void WindowPlatform::quit() {
  Platform::quit();
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

void WindowPlatform::launch_url(const std::string& url) {
#ifdef __EMSCRIPTEN__
  web::open_url(url);
  return;
#endif
  // Everything the child needs is made before fork: after it only exec and _exit are called.
  std::string program = "xdg-open";
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  const std::string failed = "busline: cannot run xdg-open to open " + url + "\n";
  const pid_t child = ::fork();
  if (child < 0) {
    std::fprintf(stderr, "busline: cannot start xdg-open for %s\n", url.c_str());
    return;
  }
  if (child == 0) {
    // A grandchild runs the opener, so nobody has to wait for the browser to exit.
    if (::fork() == 0) {
      ::execvp(argv[0], argv);
      [[maybe_unused]] const ssize_t n = ::write(2, failed.data(), failed.size());
      ::_exit(127);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

void WindowAdverts::show_interstitial() {
  Adverts::show_interstitial();
  std::fprintf(stderr, "busline: an interstitial advert would show now\n");
}

}  // namespace window
