// A scratch folder of its own for each store test, removed after it, so runs side by side never
// meet in one file; and the whole of a file's bytes read or written.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
