/*
 * Reads the process's peak resident memory from the VmHWM line of /proc/self/status and turns kB
 * into MB; an unopened file or missing line gives -1.
 */
#include "frontends/window/ResidentMemory.h"

#include <cstdio>
#include <cstring>

namespace window {

double peak_resident_mb() {
#ifdef __EMSCRIPTEN__
  return -1.0;
#else
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1.0;
  char line[256];
  long kb = -1;
  while (kb < 0 && std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0 && std::sscanf(line + 6, "%ld", &kb) != 1) kb = -1;
  std::fclose(f);
  return kb < 0 ? -1.0 : static_cast<double>(kb) / 1024.0;
#endif
}

}  // namespace window
