// What the store's tests share: a scratch folder of its own for each test, removed after it, so
// runs side by side never meet in one file; the whole of a file's bytes read or written; and the
// kill test's child program started with its standard output to read.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ScratchFolderTest : public testing::Test {
 protected:
  explicit ScratchFolderTest(const char* stem) : stem_(stem) {}
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / (stem_ + "-XXXXXX")).string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;

 private:
  std::string stem_;
};

// Starts BUSLINE_TOOL_store_kill_child with `args` after its own name, its standard output a
// pipe: the child and the pipe's end to read, or a pid of -1 when it could not start.
struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;
};
inline Child start_store_child(std::vector<const char*> args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    args.insert(args.begin(), BUSLINE_TOOL_store_kill_child);
    args.push_back(nullptr);
    execv(BUSLINE_TOOL_store_kill_child, const_cast<char* const*>(args.data()));
    _exit(127);
  }
  close(fds[1]);
  return {pid, fdopen(fds[0], "r")};
}
