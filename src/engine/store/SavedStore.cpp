// The saved key-value store: the player's progress, kept in an SQLite file that survives a kill.
#include "engine/store/SavedStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/UserFolder.h"
#include "engine/store/WriteHook.h"
#include "engine/store/WalCheckpointer.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

enum Kind { kInt = 0, kFloat = 1 };

// The kv table exactly as SQLite keeps its definition; any other schema object is not ours.
const char* const kTable = "CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, fval REAL)";
const char* const kTableIndex = "sqlite_autoindex_kv_1";
const char* const kCompanions[] = {"-wal", "-shm", "-journal"};
const char* const kNotice = "Progress cannot be saved";
constexpr int kBusyMs = 1000;
constexpr double kRetrySeconds = 1.0;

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

// What makes a file no database at all before SQLite reads it: SQLite takes a file too short for its
// header as empty, and one cut off inside a page as if the page were not there.
std::string file_damage(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size == 0) return {};  // missing, unreadable or empty: not a question of its bytes
  if (size < 512) return "only " + std::to_string(size) + " bytes";
  std::array<unsigned char, 100> header{};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return {};
  if (std::memcmp(header.data(), "SQLite format 3", 16) != 0) return "not an SQLite file";
  unsigned page = header[16] << 8 | header[17];
  if (page == 1) page = 65536;
  if (page < 512 || page > 65536 || (page & (page - 1)) != 0) return "no valid page size";
  if (size % page != 0) return "cut short inside a page (" + std::to_string(size) + " bytes)";
  // SQLite writes format 1 (rollback journal) or 2 (WAL); a higher write version makes it open the
  // file read-only, which would pass for a read-only folder and leave the player unable to save.
  for (int at : {18, 19})
    if (header[at] != 1 && header[at] != 2) return "an unknown file format version (" + std::to_string(header[at]) + ")";
  return {};
}

// A file URI for SQLite, every byte but the plain ones escaped.
std::string file_uri(const std::string& path, const char* query) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-_.~", c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri + query;
}

struct Row {
  int kind = -1;  // -1: absent
  int ival = 0;
  double fval = 0.0;
};

}  // namespace

struct SavedStore::Impl {
  fs::path path;
  StoreOptions options;
  sqlite3* db = nullptr;
  bool writable = false;  // `db` is open for writing and set up
  // The last attempt to save failed: writes wait in `pending` for `poll`.
  bool failing = false;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  std::map<std::string, Row, std::less<>> pending;  // written by the game, not yet in the file
  double last_try = -1.0;
  int busy_ms = kBusyMs;
  std::unique_ptr<WalCheckpointer> checkpointer;

  ~Impl() {
    if (writable && !pending.empty()) flush();
    close();
  }

  void close() {
    checkpointer.reset();
    sqlite3_finalize(get);
    sqlite3_finalize(set);
    sqlite3_close(db);
    get = set = nullptr;
    db = nullptr;
    writable = false;
  }

  // What went wrong, as damage when the file's content caused it: anything but the conditions of the
  // machine (a lock, the disk, permissions, memory), which never move a file aside.
  OpenResult failure(int rc) const {
    switch (rc & 0xff) {
      case SQLITE_CANTOPEN: case SQLITE_BUSY: case SQLITE_LOCKED: case SQLITE_IOERR: case SQLITE_READONLY:
      case SQLITE_PERM: case SQLITE_FULL: case SQLITE_NOMEM: case SQLITE_NOLFS: case SQLITE_AUTH:
      case SQLITE_INTERRUPT: case SQLITE_PROTOCOL: case SQLITE_ABORT:
        return {Opened::failed, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
      default:
        return {Opened::damaged, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
    }
  }

  // Reads the whole file and its schema; `has_table` tells whether the kv table is there yet.
  OpenResult check(bool& has_table) {
    Rows rows;
    if (int rc = run(db, "PRAGMA integrity_check(1)", &rows); rc != SQLITE_OK) return failure(rc);
    if (rows.size() != 1 || rows[0].at(0) != "ok") {
      std::string problem = rows.empty() ? "no answer" : rows[0].at(0);
      std::replace(problem.begin(), problem.end(), '\n', ' ');  // the report stays one line
      return {Opened::damaged, "integrity check: " + problem};
    }
    if (int rc = run(db, "SELECT type, name, tbl_name, sql FROM sqlite_master", &rows); rc != SQLITE_OK)
      return failure(rc);
    has_table = false;
    for (const auto& r : rows) {
      if (r[0] == "table" && r[1] == "kv" && r[3] == kTable)
        has_table = true;
      else if (!(r[0] == "index" && r[1] == kTableIndex && r[2] == "kv" && r[3].empty()))
        return {Opened::damaged, "it holds " + r[0] + " \"" + r[1] + "\", which is not ours"};
    }
    if (!has_table && !rows.empty()) return {Opened::damaged, "its kv table is gone"};
    return {Opened::ok, {}};
  }

  void configure() {
    sqlite3_busy_timeout(db, busy_ms);
    // Nothing in the file may run code of its own, nor may a statement change the schema's bytes.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  }

  OpenResult prepare(bool for_writing) {
    if (int rc = sqlite3_prepare_v3(db, "SELECT kind, ival, fval FROM kv WHERE key = ?1", -1,
                                    SQLITE_PREPARE_PERSISTENT, &get, nullptr);
        rc != SQLITE_OK)
      return failure(rc);
    if (!for_writing) return {Opened::ok, {}};
    if (int rc = sqlite3_prepare_v3(db, "INSERT OR REPLACE INTO kv(key, kind, ival, fval) VALUES(?1, ?2, ?3, ?4)",
                                    -1, SQLITE_PREPARE_PERSISTENT, &set, nullptr);
        rc != SQLITE_OK)
      return failure(rc);
    return {Opened::ok, {}};
  }

  // Opens the file for writing after checking it whole. Only the content of the file can make it
  // "damaged"; a locked, missing, read-only or full one "failed", which never moves it aside.
  OpenResult open_for_writing() {
    close();
    if (std::string damage = file_damage(path); !damage.empty()) return {Opened::damaged, damage};
    // Opened for writing, SQLite would read it anyway and leave read-only companions behind.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const fs::path file = with_suffix(path, suffix);
      if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0)
        return {Opened::failed, file.filename().string() + " is read-only"};
    }
    if (int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        rc != SQLITE_OK)
      return failure(rc);
    configure();
    // SQLite falls back to reading a file it may not write; that is not a store for writing.
    if (sqlite3_db_readonly(db, "main") == 1) return {Opened::failed, "the file is read-only"};
    using Journal = StoreOptions::Journal;
    // Without shared memory (the browser has none) the lock must be taken before the first read of the log.
#ifdef __EMSCRIPTEN__
    options.journal = Journal::wal_exclusive;
#endif
    if (options.journal == Journal::wal_exclusive)
      if (int rc = run(db, "PRAGMA locking_mode=EXCLUSIVE"); rc != SQLITE_OK) return failure(rc);
    bool has_table = false;
    if (OpenResult r = check(has_table); r.status != Opened::ok) return r;

    // Each commit is in the log before it returns, so it survives a kill of the program; only a
    // power cut can lose the last ones, as no commit waits for the disk (see the README).
    const bool wal = options.journal != Journal::rollback;
    const bool threaded = options.journal == Journal::wal;
    std::vector<const char*> setup{wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE",
                                   "PRAGMA synchronous=NORMAL"};
    if (threaded) setup.push_back("PRAGMA wal_autocheckpoint=0");  // the checkpointer's work
    if (!has_table) setup.push_back(kTable);
    // One real write now shows a read-only file or folder, a full disk or a lock that stays, and
    // pays for starting the log (its header is synced) before the game runs rather than in a frame.
    setup.push_back("PRAGMA user_version=0");
    for (const char* sql : setup)
      if (int rc = run(db, sql); rc != SQLITE_OK) {
        OpenResult r = failure(rc);
        if (r.status == Opened::failed) r.reason = "cannot write it: " + r.reason;
        return r;
      }
    if (OpenResult r = prepare(true); r.status != Opened::ok) return r;
    writable = true;
    if (threaded) checkpointer = std::make_unique<WalCheckpointer>(db, path);
    return {Opened::ok, {}};
  }

  // Opens the file only to read it, when it cannot be written; false if it cannot be read either.
  bool open_for_reading() {
    // Without a log all is in the file, which can be read as it is (creating no companions that
    // would stay read-only); a log in a read-only folder without shared memory, likewise.
    std::vector<const char*> queries{"?immutable=1"};
    if (taken(with_suffix(path, "-wal"))) queries.insert(queries.begin(), "?mode=ro");
    for (const char* query : queries) {
      close();
      if (!file_damage(path).empty()) return false;
      if (sqlite3_open_v2(file_uri(path.string(), query).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                          nullptr) != SQLITE_OK)
        continue;
      configure();
      bool has_table = false;
      if (check(has_table).status != Opened::ok) continue;
      if (!has_table || prepare(false).status == Opened::ok) return true;
    }
    close();
    return false;
  }

  // Moves a damaged file and its companions aside; the reason it could not, or empty.
  std::string move_aside(const std::string& damage) {
    close();
    std::error_code ec;
    fs::path moved = unused_damaged_name(path);
    if (moved.empty()) ec = std::make_error_code(std::errc::file_exists);
    // The main file first: if that cannot move, nothing has changed.
    if (!ec) fs::rename(path, moved, ec);
    for (const char* companion : kCompanions)
      if (!ec && taken(with_suffix(path, companion)))
        fs::rename(with_suffix(path, companion), with_suffix(moved, companion), ec);
    if (ec) return ec.message();
    warn("saved store: " + path.string() + " is damaged (" + damage + "); moved it to " + moved.string() +
         " and started a fresh store");
    return {};
  }

  void open() {
    if (path.empty()) {
      warn("saved store: no home folder is known; progress is kept in memory for this run only");
      failing = true;
      return;
    }
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);  // a failure shows at open
    OpenResult opened = open_for_writing();
    if (opened.status == Opened::damaged) {
      if (std::string why = move_aside(opened.reason); why.empty())
        opened = open_for_writing();
      else
        opened = {Opened::failed, "damaged (" + opened.reason + ") and could not be moved aside: " + why};
    }
    if (opened.status == Opened::ok) return;
    failing = true;
    if (open_for_reading())
      warn("saved store: " + path.string() + " (" + opened.reason +
           "); its progress is shown, and changes are kept for this run and saved once it can be written");
    else
      warn("saved store: cannot use " + path.string() + " (" + opened.reason +
           "); progress is kept in memory for this run only");
  }

  Row read(std::string_view key) const {
    if (auto p = pending.find(key); p != pending.end()) return p->second;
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

  int put(const std::string& key, const Row& row) {
    sqlite3_bind_text(set, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(set, 2, row.kind);
    if (row.kind == kInt) {
      sqlite3_bind_int(set, 3, row.ival);
      sqlite3_bind_null(set, 4);
    } else {
      sqlite3_bind_null(set, 3);
      sqlite3_bind_double(set, 4, row.fval);  // a float widens to double exactly, so it reads back unchanged
    }
    int rc = sqlite3_step(set);
    sqlite3_reset(set);
    return rc;
  }

  // Commits every pending write at once; on failure they stay pending and the first is reported.
  bool flush() {
    if (pending.empty()) return true;
    int rc = SQLITE_DONE;
    if (pending.size() == 1) {
      rc = put(pending.begin()->first, pending.begin()->second);
    } else if ((rc = run(db, "BEGIN IMMEDIATE")) == SQLITE_OK) {
      rc = SQLITE_DONE;
      for (auto it = pending.begin(); it != pending.end() && rc == SQLITE_DONE; ++it) rc = put(it->first, it->second);
      if (rc == SQLITE_DONE && (rc = run(db, "COMMIT")) == SQLITE_OK) rc = SQLITE_DONE;
      if (rc != SQLITE_DONE && sqlite3_get_autocommit(db) == 0) run(db, "ROLLBACK");
    }
    if (rc != SQLITE_DONE) {
      // Only a lock goes away by itself; anything else wants the file opened afresh.
      const int primary = rc & 0xff;
      if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) writable = false;
      if (!failing)
        warn("saved store: could not save \"" + pending.begin()->first + "\" in " + path.string() + ": " +
             sqlite3_errmsg(db) + "; kept for this run and tried again");
      failing = true;
      return false;
    }
    pending.clear();
    if (failing) warn("saved store: saving in " + path.string() + " again");
    failing = false;
    if (options.after_commit) options.after_commit();
    written();
    return true;
  }

  void write(std::string_view key, const Row& row) {
    pending.insert_or_assign(std::string(key), row);
    if (writable && !failing) flush();
  }

  void poll(double now) {
    if (!failing || path.empty()) return;
    if (last_try >= 0.0 && now - last_try < kRetrySeconds) return;
    last_try = now;
    if (!writable) {
      busy_ms = 0;  // a frame never waits on another program's lock
      // Reading on while the file cannot be written beats losing what it shows.
      if (open_for_writing().status != Opened::ok) open_for_reading();
      busy_ms = kBusyMs;
      if (!writable) return;
    }
    sqlite3_busy_timeout(db, 0);
    flush();
    sqlite3_busy_timeout(db, kBusyMs);
  }
};

SavedStore::SavedStore(fs::path path, StoreOptions options) : path_(std::move(path)), impl_(std::make_unique<Impl>()) {
  impl_->path = options.memory_only ? fs::path{} : path_;
  impl_->options = std::move(options);
  impl_->open();
}

SavedStore::~SavedStore() = default;

int SavedStore::get_int(std::string_view key) const {
  Row row = impl_->read(key);
  return row.kind == kInt ? row.ival : 0;
}

float SavedStore::get_float(std::string_view key) const {
  Row row = impl_->read(key);
  return row.kind == kFloat ? static_cast<float>(row.fval) : 0.0f;
}

bool SavedStore::has_float(std::string_view key) const { return impl_->read(key).kind == kFloat; }

bool SavedStore::has_int(std::string_view key) const { return impl_->read(key).kind == kInt; }

void SavedStore::set_int(std::string_view key, int value) { impl_->write(key, {kInt, value, 0.0}); }

void SavedStore::set_float(std::string_view key, float value) { impl_->write(key, {kFloat, 0, value}); }

bool SavedStore::can_save() const { return !impl_->failing; }

std::string SavedStore::notice() const { return impl_->failing ? kNotice : ""; }

void SavedStore::poll(double now_seconds) { impl_->poll(now_seconds); }

fs::path SavedStore::default_path() {
  const fs::path base = user_folder("XDG_DATA_HOME", fs::path(".local") / "share");
  return base.empty() ? fs::path() : base / "busline" / "save.db";
}

}  // namespace engine
