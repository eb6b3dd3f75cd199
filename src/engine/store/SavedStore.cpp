// The saved key-value store: the player's progress, kept in an SQLite file that survives a kill.
#include "engine/store/SavedStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

enum Kind { kInt = 0, kFloat = 1 };

const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, fval REAL)";
// The kv columns as SQLite reports them (name, declared type); anything else is not our store.
const std::vector<std::vector<std::string>> kColumns = {
    {"key", "TEXT"}, {"kind", "INTEGER"}, {"ival", "INTEGER"}, {"fval", "REAL"}};
const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

using Rows = std::vector<std::vector<std::string>>;

// Runs one statement, collecting its rows as text; returns the SQLite result code.
int run(sqlite3* db, const char* sql, Rows* rows = nullptr) {
  if (rows) rows->clear();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!rows) continue;
    auto& row = rows->emplace_back();
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const unsigned char* text = sqlite3_column_text(stmt, c);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

enum class Opened { ok, damaged, failed };

struct OpenResult {
  Opened status;
  std::string reason;
};

// Path with `suffix` appended to its file name ("save.db" + "-wal").
fs::path with_suffix(fs::path path, const std::string& suffix) { return path += suffix; }

bool taken(const fs::path& path) {
  std::error_code ec;
  // Anything but a clear "no such file" (even an unreadable entry) counts as taken, so nothing is
  // overwritten.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// The first "<path>.damaged-<n>" that is free together with its companions; empty if none is.
fs::path unused_damaged_name(const fs::path& path) {
  for (int n = 1; n <= 1000; ++n) {
    fs::path candidate = with_suffix(path, ".damaged-" + std::to_string(n));
    bool free = !taken(candidate);
    for (const char* companion : kCompanions) free = free && !taken(with_suffix(candidate, companion));
    if (free) return candidate;
  }
  return {};
}

}  // namespace

struct SavedStore::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;

  ~Impl() { close(); }

  void close() {
    sqlite3_finalize(get);
    sqlite3_finalize(set);
    sqlite3_close(db);
    get = set = nullptr;
    db = nullptr;
  }

  OpenResult failure(int rc) const {
    int primary = rc & 0xff;
    bool damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
    return {damaged ? Opened::damaged : Opened::failed, sqlite3_errmsg(db)};
  }

  // Opens `file` as a store. Only the content of the file can make it "damaged"; a locked, missing
  // or unwritable file "failed", which must never lead to moving it aside.
  OpenResult open(const std::string& file) {
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      return {Opened::failed, db ? sqlite3_errmsg(db) : "out of memory"};
    sqlite3_busy_timeout(db, 1000);

    // Read-only checks first, so a damaged file is moved aside exactly as it was found.
    Rows rows;
    if (int rc = run(db, "PRAGMA quick_check(1)", &rows); rc != SQLITE_OK) return failure(rc);
    if (rows.size() != 1 || rows[0].at(0) != "ok") {
      std::string problem = rows.empty() ? "no answer" : rows[0].at(0);
      std::replace(problem.begin(), problem.end(), '\n', ' ');  // the report stays one line
      return {Opened::damaged, "integrity check: " + problem};
    }
    if (int rc = run(db, "SELECT name, type FROM pragma_table_info('kv')", &rows); rc != SQLITE_OK)
      return failure(rc);
    if (rows.empty()) {
      if (int rc = run(db, "SELECT name FROM sqlite_master WHERE type = 'table'", &rows); rc != SQLITE_OK)
        return failure(rc);
      if (!rows.empty()) return {Opened::damaged, "it holds other tables but no kv table"};
    } else if (rows != kColumns) {
      return {Opened::damaged, "its kv table has other columns"};
    }

    // WAL with a full sync on every commit: once a write returns it survives a kill or power cut.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kCreateTable})
      if (int rc = run(db, sql); rc != SQLITE_OK) return failure(rc);
    for (auto [sql, stmt] :
         {std::pair{"SELECT kind, ival, fval FROM kv WHERE key = ?1", &get},
          std::pair{"INSERT OR REPLACE INTO kv(key, kind, ival, fval) VALUES(?1, ?2, ?3, ?4)", &set}})
      if (int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr); rc != SQLITE_OK)
        return failure(rc);
    return {Opened::ok, {}};
  }

  struct Row {
    int kind = -1;  // -1: absent
    int ival = 0;
    double fval = 0.0;
  };

  Row read(std::string_view key, const fs::path& path) const {
    Row row;
    if (!get) return row;
    sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(get);
    if (rc == SQLITE_ROW) {
      row.kind = sqlite3_column_int(get, 0);
      row.ival = sqlite3_column_int(get, 1);
      row.fval = sqlite3_column_double(get, 2);
    } else if (rc != SQLITE_DONE) {
      warn("saved store: could not read \"" + std::string(key) + "\" from " + path.string() + ": " +
           sqlite3_errmsg(db));
    }
    sqlite3_reset(get);
    return row;
  }

  void write(std::string_view key, Kind kind, int ival, float fval, const fs::path& path) {
    int rc = SQLITE_MISUSE;
    if (set) {
      sqlite3_bind_text(set, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(set, 2, kind);
      if (kind == kInt) {
        sqlite3_bind_int(set, 3, ival);
        sqlite3_bind_null(set, 4);
      } else {
        sqlite3_bind_null(set, 3);
        sqlite3_bind_double(set, 4, fval);  // a float widens to double exactly, so it reads back unchanged
      }
      rc = sqlite3_step(set);
    }
    if (rc != SQLITE_DONE)
      warn("saved store: could not save \"" + std::string(key) + "\" in " + path.string() + ": " +
           (set ? sqlite3_errmsg(db) : "store not open"));
    if (set) sqlite3_reset(set);
  }
};

SavedStore::SavedStore(fs::path path) : path_(std::move(path)), impl_(std::make_unique<Impl>()) {
  std::error_code ec;
  if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);  // a failure shows at open
  OpenResult opened = impl_->open(path_.string());

  if (opened.status == Opened::damaged) {
    impl_->close();
    fs::path moved = unused_damaged_name(path_);
    if (moved.empty()) ec = std::make_error_code(std::errc::file_exists);
    // The main file first: if that cannot move, nothing has changed.
    if (!ec) fs::rename(path_, moved, ec);
    for (const char* companion : kCompanions)
      if (!ec && taken(with_suffix(path_, companion)))
        fs::rename(with_suffix(path_, companion), with_suffix(moved, companion), ec);
    if (ec) {
      opened = {Opened::failed,
                "damaged (" + opened.reason + ") and could not be moved aside: " + ec.message()};
    } else {
      warn("saved store: " + path_.string() + " is damaged (" + opened.reason + "); moved it to " +
           moved.string() + " and started a fresh store");
      opened = impl_->open(path_.string());
    }
  }

  if (opened.status != Opened::ok) {
    warn("saved store: cannot use " + path_.string() + " (" + opened.reason +
         "); progress is kept in memory for this run only");
    impl_->close();
    impl_->open(":memory:");
  }
}

SavedStore::~SavedStore() = default;

int SavedStore::get_int(std::string_view key) const {
  Impl::Row row = impl_->read(key, path_);
  return row.kind == kInt ? row.ival : 0;
}

float SavedStore::get_float(std::string_view key) const {
  Impl::Row row = impl_->read(key, path_);
  return row.kind == kFloat ? static_cast<float>(row.fval) : 0.0f;
}

bool SavedStore::has_float(std::string_view key) const { return impl_->read(key, path_).kind == kFloat; }

bool SavedStore::has_int(std::string_view key) const { return impl_->read(key, path_).kind == kInt; }

void SavedStore::set_int(std::string_view key, int value) { impl_->write(key, kInt, value, 0.0f, path_); }

void SavedStore::set_float(std::string_view key, float value) { impl_->write(key, kFloat, 0, value, path_); }

fs::path SavedStore::default_path() {
  fs::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute())  // a relative XDG_DATA_HOME is to be ignored
    base = xdg;
  else if (home && *home)
    base = fs::path(home) / ".local" / "share";
  return base / "busline" / "save.db";
}

}  // namespace engine
