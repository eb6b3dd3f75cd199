// A scratch folder of its own for each store test, removed after it, so runs side by side never
// meet in one file.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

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
