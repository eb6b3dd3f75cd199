// Tests of the store's write-ahead log as part of the save: a game killed at a moment of play, then
// its log damaged; the log on the disk shortly after each moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "StoreTestKit.h"
#include "engine/store/SavedStore.h"

namespace {

namespace fs = std::filesystem;
using engine::SavedStore;

fs::path with(const fs::path& path, const char* suffix) { return fs::path(path) += suffix; }

constexpr std::size_t kFrame = 24 + 4096;

// The end of this run of the log: its frames carry the header's salts; older ones may follow.
std::size_t log_end(const std::string& log) {
  std::size_t at = 32;
  while (at + kFrame <= log.size() && log.compare(at + 8, 8, log, 16, 8) == 0) at += kFrame;
  return at;
}

// The game at `path` plays `moment` ("level": Level0 and 1000 cash; "purchase": vehicle 2 for
// 3000) over earlier progress and is killed `after_ms` later.
void kill_after_moment(const fs::path& path, const char* moment, int after_ms) {
  // Settled first (150 ms): the earlier progress is in the file, as in a game played a while.
  const auto [pid, out] = start_store_child({path.c_str(), "--moment", moment, "150"});
  ASSERT_GE(pid, 0);
  char said[16] = {};
  const bool saved = std::fscanf(out, "%15s", said) == 1 && std::string(said) == "saved";
  std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  std::fclose(out);
  ASSERT_TRUE(saved) << said;
  ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended on its own";
}

// Whether the store shows the progress of `moment`.
bool has_moment(const SavedStore& store, const std::string& moment) {
  if (moment == "level") return store.get_int("Level0") == 1 && store.get_int("TotalCash") == 6000;
  return store.get_int("Vehicle2") == 1 && store.get_int("TotalCash") == 2000;
}

class LogCheckTest : public ScratchFolderTest {
 protected:
  LogCheckTest() : ScratchFolderTest("busline-log") {}
};

TEST_F(LogCheckTest, AMomentOfPlayIsInTheFileShortlyAfter) {
  for (const char* moment : {"level", "purchase"}) {
    SCOPED_TRACE(moment);
    const fs::path path = dir_ / moment / "save.db";
    fs::create_directories(path.parent_path());
    kill_after_moment(path, moment, 300);
    // The file alone, as a power cut would leave it with the log's unsynced pages lost.
    const fs::path alone = dir_ / moment / "alone.db";
    fs::copy_file(path, alone);
    testing::internal::CaptureStderr();
    auto store = std::make_unique<SavedStore>(alone);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(has_moment(*store, moment));
  }
}

TEST_F(LogCheckTest, KilledAfterAMomentThenAChangedByteInTheLog) {
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Where the byte changes: offsets from the log's start, or from its end (negative).
  struct Where {
    const char* name;
    long at;
  };
  const long frame = static_cast<long>(kFrame);
  const Where places[] = {
      {"magic number", 3},         {"header salt", 18},     {"first frame's page number", 32 + 3},
      {"first frame's salt", 32 + 9}, {"first frame's page", 32 + 24 + 1000}, {"last frame's commit size", -frame + 7},
      {"last frame's page", -100}, {"last frame's checksum", -frame + 22}, {"anywhere", -1'000'000},
  };
  int case_no = 0;
  int reported = 0;
  for (const char* moment : {"level", "purchase"}) {
    for (int after_ms : {0, 300}) {  // before its checkpoint, and well after
      for (const Where& where : places) {
        SCOPED_TRACE(std::string(moment) + " killed " + std::to_string(after_ms) + " ms after, " + where.name);
        const fs::path path = dir_ / std::to_string(++case_no) / "save.db";
        fs::create_directories(path.parent_path());
        kill_after_moment(path, moment, after_ms);
        const fs::path log = with(path, "-wal");
        std::string bytes = read_bytes(log);
        ASSERT_GT(bytes.size(), 32u + static_cast<std::size_t>(frame)) << "no frames in the log";
        // The last frame of this run of the log is the moment's commit.
        const long size = static_cast<long>(log_end(bytes));
        long at = where.at >= 0 ? where.at : size + where.at;
        if (where.at == -1'000'000) at = std::uniform_int_distribution<long>(0, size - 1)(random);
        bytes[static_cast<std::size_t>(at)] = static_cast<char>(bytes[static_cast<std::size_t>(at)] ^ (1 << (at % 8)));
        write_bytes(log, bytes);

        testing::internal::CaptureStderr();
        auto store = std::make_unique<SavedStore>(path);
        const std::string report = testing::internal::GetCapturedStderr();
        const fs::path aside = with(log, ".damaged-1");
        if (!report.empty()) {
          ++reported;
          EXPECT_NE(report.find(aside.string()), std::string::npos) << report;
          EXPECT_TRUE(read_bytes(aside) == bytes) << "the log set aside is not the damaged one";
        }
        // The progress of that moment is in the file, or the damaged log is kept aside and reported.
        EXPECT_TRUE(has_moment(*store, moment) || fs::exists(aside)) << report;
        EXPECT_TRUE(store->can_save());
        EXPECT_FALSE(fs::exists(with(path, ".damaged-1"))) << "the file itself moved aside: " << report;
        // Earlier progress is never lost to a damaged log.
        EXPECT_EQ(store->get_int("Vehicle0"), 1);
      }
    }
  }
  EXPECT_GT(reported, 0) << "no damage was ever reported";
}

TEST_F(LogCheckTest, AWriteCutOffByAKillIsNoDamage) {
  struct Case {
    const char* name;
    void (*cut)(std::string& log);  // the moment's last frame as a kill in its writing leaves it
  };
  const Case cases[] = {
      {"its page not yet written over an older one",
       [](std::string& log) {
         const std::size_t page = log_end(log) - 4096;
         for (std::size_t i = 0; i < 4096; ++i) log[page + i] = static_cast<char>(i * 7);
       }},
      {"its page half written", [](std::string& log) { log.resize(log_end(log) - 2000); }},
  };
  int case_no = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / std::to_string(++case_no) / "save.db";
    fs::create_directories(path.parent_path());
    kill_after_moment(path, "level", 0);
    std::string bytes = read_bytes(with(path, "-wal"));
    ASSERT_GT(log_end(bytes), 32 + 2 * kFrame);
    c.cut(bytes);
    write_bytes(with(path, "-wal"), bytes);
    testing::internal::CaptureStderr();
    auto store = std::make_unique<SavedStore>(path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(store->get_int("Vehicle0"), 1);
    EXPECT_FALSE(fs::exists(with(path, "-wal.damaged-1")));
  }
}

}  // namespace
