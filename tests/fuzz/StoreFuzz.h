// What the store's fuzz targets share: a scratch folder (in memory where the system has one) and
// the store's reports kept off the fuzzer's output.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Every damaged input makes the store write its report on stderr; the fuzzer's own output goes on
// through the copy of stderr that -close_fd_mask keeps for it. Returns the folder, removed at exit.
inline std::filesystem::path quiet_scratch_folder(int* argc, char*** argv, const char* stem) {
  namespace fs = std::filesystem;
  static std::vector<char*> args(*argv, *argv + *argc);
  static char quiet[] = "-close_fd_mask=2";
  args.push_back(quiet);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  std::string name = (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()).string() + "/" +
                     stem + "-XXXXXX";
  if (!mkdtemp(name.data())) std::abort();
  static fs::path dir;
  dir = name;
  std::atexit([] { fs::remove_all(dir); });
  return dir;
}
