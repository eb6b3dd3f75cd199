// Test helper: two copies of the game starting at once on one save, missing or empty. Every write
// either copy makes must be in the file afterwards, and no copy may take the file for damaged.
//   store_race DIR TRIALS [WRITES]      runs the races in DIR; prints what was lost, exits 1 if anything
//   store_race --copy PATH PREFIX N     one copy: writes PREFIX<i> = i, prints each i it saved
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/store/SavedStore.h"

namespace fs = std::filesystem;

namespace {

int copy(const char* path, const std::string& prefix, int writes) {
  engine::SavedStore store(path);
  for (int i = 0; i < writes; ++i) {
    store.set_int(prefix + std::to_string(i), i);
    if (store.can_save()) std::printf("%d\n", i);
  }
  std::fflush(stdout);
  return 0;
}

struct Copy {
  pid_t pid = -1;
  FILE* out = nullptr;
};

// Starts one copy, held until the write end of `go` closes, its output on a pipe and its stderr in `errors`.
Copy start(const char* self, const int go[2], const fs::path& path, const char* prefix, int writes,
           const fs::path& errors) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(3);
  Copy c;
  c.pid = fork();
  if (c.pid == 0) {
    close(go[1]);
    char byte;
    while (read(go[0], &byte, 1) > 0) {
    }
    dup2(fds[1], STDOUT_FILENO);
    std::FILE* err = std::fopen(errors.c_str(), "w");
    if (err) dup2(fileno(err), STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    const std::string n = std::to_string(writes);
    execl(self, self, "--copy", path.c_str(), prefix, n.c_str(), nullptr);
    _exit(127);
  }
  close(fds[1]);
  c.out = fdopen(fds[0], "r");
  return c;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--copy") == 0) return copy(argv[2], argv[3], std::atoi(argv[4]));
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s DIR TRIALS [WRITES] | --copy PATH PREFIX WRITES\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  const int trials = std::atoi(argv[2]);
  const int writes = argc == 4 ? std::atoi(argv[3]) : 50;
  int reported = 0, lost_reported = 0, lost_at_exit = 0, damaged = 0, failed = 0;
  for (int t = 0; t < trials; ++t) {
    const fs::path trial = dir / ("trial-" + std::to_string(t));
    fs::remove_all(trial);
    fs::create_directories(trial);
    const fs::path path = trial / "save.db";
    if (t % 2 == 1) std::ofstream(path).close();  // every other race on an empty file, as a first start leaves
    int go[2];
    if (pipe(go) != 0) return 3;
    const char* prefixes[] = {"A", "B"};
    std::vector<Copy> copies;
    for (const char* prefix : prefixes)
      copies.push_back(start(argv[0], go, path, prefix, writes, trial / (std::string(prefix) + ".err")));
    close(go[0]);
    close(go[1]);  // both go at once
    std::vector<std::set<int>> saved(copies.size());
    for (std::size_t c = 0; c < copies.size(); ++c) {
      for (int i; std::fscanf(copies[c].out, "%d", &i) == 1;) saved[c].insert(i);
      std::fclose(copies[c].out);
      int status = 0;
      waitpid(copies[c].pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    engine::SavedStore after(path);
    for (std::size_t c = 0; c < copies.size(); ++c) {
      reported += static_cast<int>(saved[c].size());
      for (int i = 0; i < writes; ++i) {
        const std::string key = prefixes[c] + std::to_string(i);
        if (after.has_int(key) && after.get_int(key) == i) continue;
        ++(saved[c].count(i) ? lost_reported : lost_at_exit);
      }
      const std::string errors = read_text(trial / (std::string(prefixes[c]) + ".err"));
      if (errors.find("damaged") != std::string::npos) {
        ++damaged;
        std::fprintf(stderr, "trial %d, copy %s: %s", t, prefixes[c], errors.c_str());
      }
    }
    for (const auto& entry : fs::directory_iterator(trial))
      if (entry.path().filename().string().find("damaged") != std::string::npos) ++damaged;
  }
  std::printf("%d races, %d writes reported saved; lost: %d reported saved, %d kept at exit; %d damaged reports; "
              "%d copies failed\n",
              trials, reported, lost_reported, lost_at_exit, damaged, failed);
  return lost_reported + lost_at_exit + damaged + failed == 0 ? 0 : 1;
}
