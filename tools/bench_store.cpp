// Store benchmark: the main thread's cost of one saved write, next to bare SQLite with the old and
// the new durability settings. Usage: busline_bench_store [FOLDER] [WRITES] [MS_BETWEEN_WRITES]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/SavedStore.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The writes a session makes, over and over: the volume slider dragged, cash, level and vehicle flags.
struct Write {
  std::string key;
  bool is_float;
  // Carries both kinds of value: a write with is_float false is cast to int just before it is
  // stored.
  double value;
};

// The remainder of i by 8 picks the key, so half of the writes go to VolumeValue. The digits vary
// within a case as well: case 1 meets i = 1, 9, 17, 25, 33 and so cycles through Level1, Level9,
// Level7, Level5 and Level3.
std::vector<Write> session(int n) {
  std::vector<Write> w;
  for (int i = 0; i < n; ++i) {
    switch (i % 8) {
      case 0: w.push_back({"TotalCash", false, 1000.0 * i}); break;
      case 1: w.push_back({"Level" + std::to_string(i % 10), false, 1}); break;
      case 2: w.push_back({"Level_2" + std::to_string(i % 10), false, 1}); break;
      case 3: w.push_back({"Vehicle" + std::to_string(i % 5), false, 1}); break;
      default: w.push_back({"VolumeValue", true, (i % 100) / 100.0}); break;
    }
  }
  return w;
}

// Takes its own copy because it sorts the samples. At least one sample is required, since the last
// index is size() - 1.
void report(const char* name, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  // The position is cut down to a whole index, with no interpolation: for 5000 samples at(0.99) is
  // 0.99 * 4999 = 4949.01, so us[4949].
  auto at = [&](double q) { return us[static_cast<std::size_t>(q * static_cast<double>(us.size() - 1))]; };
  // Relies on the sort above. A write of exactly 1000 us is not counted as slow.
  const auto slow = us.end() - std::upper_bound(us.begin(), us.end(), 1000.0);
  std::printf("%-44s p50 %7.1f us   p99 %7.1f us   max %8.1f us   over 1 ms: %ld\n", name, at(0.5), at(0.99),
              us.back(), static_cast<long>(slow));
}

double g_gap_ms = 2.0;  // a slider dragged at 500 changes a second, faster than any frame rate

template <class F>
std::vector<double> timed(const std::vector<Write>& writes, F&& write) {
  std::vector<double> us;
  us.reserve(writes.size());
  auto next = Clock::now();
  for (const Write& w : writes) {
    // Each deadline is counted from the one before, not from the current time, so a slow write
    // does not shift the schedule. After an overrun the sleep returns at once and the writes run
    // back to back until they catch up.
    next += std::chrono::microseconds(static_cast<long>(g_gap_ms * 1000.0));
    std::this_thread::sleep_until(next);
    const auto t0 = Clock::now();
    write(w);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  return us;
}

// Bare SQLite on the same table, one autocommit INSERT OR REPLACE per write.
std::vector<double> bare(const fs::path& path, const char* synchronous, const std::vector<Write>& writes) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, (std::string("PRAGMA synchronous=") + synchronous).c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, fval REAL)", nullptr,
               nullptr, nullptr);
  sqlite3_stmt* set = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv(key, kind, ival, fval) VALUES(?1, ?2, ?3, ?4)", -1, &set, nullptr);
  auto us = timed(writes, [&](const Write& w) {
    // SQLITE_STATIC makes SQLite keep the pointer without copying; the key belongs to writes,
    // which outlives the step below.
    sqlite3_bind_text(set, 1, w.key.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(set, 2, w.is_float ? 1 : 0);
    if (w.is_float) {
      // Bindings survive sqlite3_reset, so the unused column must be set to null or it would
      // repeat the previous write's value.
      sqlite3_bind_null(set, 3);
      sqlite3_bind_double(set, 4, w.value);
    } else {
      sqlite3_bind_int(set, 3, static_cast<int>(w.value));
      sqlite3_bind_null(set, 4);
    }
    // With autocommit the commit happens inside this step, so its cost falls within the timed
    // part.
    sqlite3_step(set);
    sqlite3_reset(set);
  });
  // The statement has to go first: sqlite3_close refuses to close a connection that still has one.
  sqlite3_finalize(set);
  sqlite3_close(db);
  return us;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const int n = argc > 2 ? std::atoi(argv[2]) : 5000;
  if (argc > 3) g_gap_ms = std::atof(argv[3]);
  // The process id keeps runs at the same time apart, and gives the CREATE TABLE in bare() a new
  // file to work on.
  const fs::path dir = folder / ("busline-bench-store-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::vector<Write> writes = session(n);
  std::printf("%d saved writes, one every %.1f ms, in %s\n", n, g_gap_ms, dir.c_str());

  report("bare SQLite, WAL, synchronous=FULL (before)", bare(dir / "full.db", "FULL", writes));
  report("bare SQLite, WAL, synchronous=NORMAL", bare(dir / "normal.db", "NORMAL", writes));
  {
    // The inner scope destroys the store before remove_all deletes its folder.
    engine::SavedStore store(dir / "save.db");
    report("SavedStore on the main thread (now)", timed(writes, [&](const Write& w) {
             if (w.is_float)
               store.set_float(w.key, static_cast<float>(w.value));
             else
               store.set_int(w.key, static_cast<int>(w.value));
           }));
    if (!store.can_save()) std::printf("the store could not save: the figures mean nothing\n");
  }
  fs::remove_all(dir);
  return 0;
}
