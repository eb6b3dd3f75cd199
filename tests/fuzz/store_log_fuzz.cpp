// libFuzzer target: any bytes as the write-ahead log beside a good save file open as a working store;
// a log set aside is kept byte for byte. The input is the log; the file holds earlier progress.
// BUSLINE_FUZZ_WRITE_SEED=FILE writes the log of a game killed after a completed level, the seed.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "StoreFuzz.h"
#include "engine/store/SavedStore.h"

namespace fs = std::filesystem;

namespace {

fs::path g_dir;
std::string g_file;  // the save file as a killed game leaves it
std::string g_log;   // and its log

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

// Earlier progress checkpointed into the file, then a completed level only in the log: the files
// copied while the connection is still open, as a kill would leave them.
void make_killed_game(const fs::path& dir) {
  const fs::path path = dir / "seed.db";
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0");
  exec(db, "CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, fval REAL)");
  exec(db, "INSERT INTO kv VALUES('TotalCash', 0, 5000, NULL); INSERT INTO kv VALUES('Vehicle0', 0, 1, NULL)");
  exec(db, "INSERT INTO kv VALUES('VolumeValue', 1, NULL, 0.5)");
  exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  exec(db, "INSERT OR REPLACE INTO kv VALUES('Level0', 0, 1, NULL)");
  exec(db, "INSERT OR REPLACE INTO kv VALUES('TotalCash', 0, 6000, NULL)");
  g_file = read_bytes(path);
  g_log = read_bytes(fs::path(path) += "-wal");
  sqlite3_close(db);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(path) += suffix);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_dir = quiet_scratch_folder(argc, argv, "busline-log-fuzz");
  make_killed_game(g_dir);
  if (const char* seed = std::getenv("BUSLINE_FUZZ_WRITE_SEED")) {
    write_bytes(seed, g_log);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto& entry : fs::directory_iterator(g_dir)) fs::remove_all(entry.path());
  const fs::path path = g_dir / "save.db";
  const std::string input(reinterpret_cast<const char*>(data), size);
  write_bytes(path, g_file);
  write_bytes(fs::path(path) += "-wal", input);
  {
    engine::SavedStore store(path);
    // A log set aside is the one given, unchanged.
    const fs::path aside = g_dir / "save.db-wal.damaged-1";
    if (fs::exists(aside) && read_bytes(aside) != input) std::abort();
    if (!store.can_save()) std::abort();  // a writable folder always gives a working store
    (void)store.get_int("TotalCash");
    (void)store.get_float("VolumeValue");
    store.set_int("TotalCash", 1234);
    if (!store.can_save() || store.get_int("TotalCash") != 1234) std::abort();
  }
  engine::SavedStore again(path);
  if (again.get_int("TotalCash") != 1234) std::abort();
  return 0;
}
