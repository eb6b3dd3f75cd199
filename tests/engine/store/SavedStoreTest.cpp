// Tests of the saved key-value store: values across reopen, a kill mid-write, damaged files moved aside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "engine/store/SavedStore.h"

namespace {

namespace fs = std::filesystem;
using engine::SavedStore;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// "K<i>", the keys the kill helper writes.
std::string key(int i) {
  std::string text = "K";
  return text += std::to_string(i);
}

fs::path damaged_name(const fs::path& path, int n) {
  return fs::path(path) += ".damaged-" + std::to_string(n);
}

// Opens the store at `path` and hands back what the opening wrote on stderr.
std::unique_ptr<SavedStore> open_store(const fs::path& path, std::string& report) {
  testing::internal::CaptureStderr();
  auto store = std::make_unique<SavedStore>(path);
  report = testing::internal::GetCapturedStderr();
  return store;
}

void exec_sql(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The bytes of a closed store at `scratch` holding "K0".."K1999", a couple of dozen pages.
std::string valid_store(const fs::path& scratch) {
  {
    SavedStore store(scratch);
    for (int i = 0; i < 2000; ++i) store.set_int(key(i), i);
  }
  std::string bytes = read_bytes(scratch);
  EXPECT_GT(bytes.size(), 16u * 4096u) << "too small to damage across pages";
  return bytes;
}

class SavedStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "busline-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(SavedStoreTest, KeepsValuesAcrossReopen) {
  const fs::path path = dir_ / "new" / "folders" / "save.db";
  const std::string odd_key = "it's \"quoted\"; DROP TABLE kv; --";
  {
    SavedStore store(path);
    EXPECT_EQ(store.get_int("TotalCash"), 0);
    EXPECT_EQ(store.get_float("VolumeValue"), 0.0f);
    store.set_int("TotalCash", 2500);
    store.set_int("TotalCash", 3500);
    store.set_int("Debt", -2147483647 - 1);
    store.set_float("VolumeValue", 0.4f);
    store.set_float("Cold", -1.0e-30f);
    store.set_int("IntThenFloat", 7);
    store.set_float("IntThenFloat", 2.5f);
    store.set_float("FloatThenInt", 1.5f);
    store.set_int("FloatThenInt", 3);
    store.set_int(odd_key, 11);

    // Reads go to the file, so a second store on it sees each write at once.
    SavedStore other(path);
    store.set_int("Level_20", 1);
    EXPECT_EQ(other.get_int("Level_20"), 1);
  }
  SavedStore store(path);
  EXPECT_EQ(store.get_int("TotalCash"), 3500);
  EXPECT_EQ(store.get_int("Debt"), -2147483647 - 1);
  EXPECT_EQ(store.get_float("VolumeValue"), 0.4f);
  EXPECT_EQ(store.get_float("Cold"), -1.0e-30f);
  EXPECT_EQ(store.get_float("IntThenFloat"), 2.5f);
  EXPECT_EQ(store.get_int("IntThenFloat"), 0);
  EXPECT_EQ(store.get_int("FloatThenInt"), 3);
  EXPECT_EQ(store.get_float("FloatThenInt"), 0.0f);
  EXPECT_EQ(store.get_int(odd_key), 11);
  EXPECT_EQ(store.get_int("Level_2"), 0);
  EXPECT_EQ(store.get_int("TotalCash2"), 0);
  // A float written as 0 is there; a key never written, or an int, is not a saved float.
  store.set_float("Muted", 0.0f);
  EXPECT_TRUE(store.has_float("Muted"));
  EXPECT_TRUE(store.has_float("VolumeValue"));
  EXPECT_FALSE(store.has_float("Never"));
  EXPECT_FALSE(store.has_float("FloatThenInt"));
}

TEST_F(SavedStoreTest, EmptyFileIsAFreshStore) {
  const fs::path path = dir_ / "save.db";
  write_bytes(path, "");
  std::string report;
  open_store(path, report)->set_int("Vehicle0", 1);
  EXPECT_EQ(report, "");
  EXPECT_FALSE(fs::exists(damaged_name(path, 1)));
  EXPECT_EQ(SavedStore(path).get_int("Vehicle0"), 1);
}

TEST_F(SavedStoreTest, KeepsEveryReportedWriteWhenKilled) {
  const fs::path path = dir_ / "save.db";
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const int kill_after = std::uniform_int_distribution(200, 2000)(random);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl(BUSLINE_TOOL_store_kill_child, BUSLINE_TOOL_store_kill_child, path.c_str(), "1000000", nullptr);
    _exit(127);
  }
  close(fds[1]);
  FILE* reports = fdopen(fds[0], "r");
  int last_done = -1;
  for (int reported = 0, i; reported < kill_after && std::fscanf(reports, "%d", &i) == 1; ++reported)
    last_done = i;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // Reports still in the pipe were written before the kill: those writes count as done too.
  for (int i; std::fscanf(reports, "%d", &i) == 1;) last_done = i;
  std::fclose(reports);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended on its own";
  ASSERT_GE(last_done, kill_after - 1);

  std::string report;
  auto store = open_store(path, report);
  EXPECT_EQ(report, "");
  EXPECT_FALSE(fs::exists(damaged_name(path, 1)));
  for (int i = 0; i <= last_done; ++i) ASSERT_EQ(store->get_int(key(i)), i) << "of " << last_done;
  // The write under way at the kill is either all there or not at all.
  const int in_flight = store->get_int(key(last_done + 1));
  EXPECT_TRUE(in_flight == 0 || in_flight == last_done + 1) << in_flight;
}

TEST_F(SavedStoreTest, MovesDamagedFilesAsideAndStartsFresh) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path& scratch)> make;  // the bytes of the damaged file
  };
  const Case cases[] = {
      {"random bytes",
       [](const fs::path&) {
         std::mt19937 random(7);
         std::string bytes(16384, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         return bytes;
       }},
      {"store truncated in the middle",
       [](const fs::path& scratch) {
         const std::string whole = valid_store(scratch);
         return whole.substr(0, whole.size() / 2 + 1000);
       }},
      {"store with a page of garbage",
       [](const fs::path& scratch) {
         std::string bytes = valid_store(scratch);
         std::fill_n(bytes.begin() + bytes.size() / 2, 4096, '\x5a');
         return bytes;
       }},
      {"kv table with other columns",
       [](const fs::path& scratch) {
         exec_sql(scratch,
                  "CREATE TABLE kv(key TEXT PRIMARY KEY, value BLOB); INSERT INTO kv VALUES('K1', 'x');");
         return read_bytes(scratch);
       }},
      {"another program's database",
       [](const fs::path& scratch) {
         exec_sql(scratch, "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('K1');");
         return read_bytes(scratch);
       }},
  };
  int case_no = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / std::to_string(++case_no);
    fs::create_directories(dir);
    const fs::path path = dir / "save.db";
    const std::string bytes = c.make(dir / "scratch.db");

    // Damaged twice over: the second file goes to "-2" and the first stays as it was.
    for (int n = 1; n <= 2; ++n) {
      write_bytes(path, bytes);
      std::string report;
      auto store = open_store(path, report);
      const fs::path moved = damaged_name(path, n);
      EXPECT_TRUE(read_bytes(moved) == bytes) << "moved file differs from the damaged one";
      EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
      EXPECT_NE(report.find(path.string()), std::string::npos) << report;
      EXPECT_NE(report.find(moved.string()), std::string::npos) << report;
      EXPECT_EQ(store->get_int("K1"), 0);
      store->set_int("K1", 10 + n);
      store.reset();

      store = open_store(path, report);
      EXPECT_EQ(report, "");
      EXPECT_EQ(store->get_int("K1"), 10 + n);
    }
    EXPECT_TRUE(read_bytes(damaged_name(path, 1)) == bytes) << "first moved file changed";
    EXPECT_FALSE(fs::exists(damaged_name(path, 3)));
  }
}

TEST_F(SavedStoreTest, ReportsAFailedWriteAndGoesOn) {
  const fs::path path = dir_ / "save.db";
  SavedStore store(path);
  store.set_int("TotalCash", 1);

  // Another copy of the game holding the write lock makes our write fail after the busy wait.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  testing::internal::CaptureStderr();
  store.set_int("TotalCash", 2);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
  EXPECT_NE(report.find("TotalCash"), std::string::npos) << report;
  EXPECT_EQ(store.get_int("TotalCash"), 1);

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  store.set_int("TotalCash", 3);
  EXPECT_EQ(store.get_int("TotalCash"), 3);
}

}  // namespace
