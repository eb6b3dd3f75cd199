// The saved key-value store: the player's progress, kept in an SQLite file that survives a kill.
// One file on purpose: opening, judging damage, setting a file aside, the writes held back by a lock
// and the write-again after a deleted folder all share the one connection's state and its order.
#include "engine/store/SavedStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/UserFolder.h"
#include "engine/store/LogCheck.h"
#include "engine/store/WalCheckpointer.h"
#include "engine/store/WriteHook.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

enum Kind { kInt = 0, kFloat = 1 };

// A stored whole number too large for the game's ints (a file edited by hand, another tool's value)
// reads as the nearest int rather than its low 32 bits: 99999999999 of cash is the most cash, not
// 1215752191 of it.
int column_int(sqlite3_stmt* statement, int column) {
  return static_cast<int>(std::clamp<sqlite3_int64>(sqlite3_column_int64(statement, column),
                                                    std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
}

// The kv table exactly as SQLite keeps its definition; any other schema object is not ours.
const char* const kTable = "CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, fval REAL)";
const char* const kTableIndex = "sqlite_autoindex_kv_1";
const char* const kCompanions[] = {"-wal", "-shm", "-journal"};
const char* const kNotice = "Progress cannot be saved";
constexpr int kBusyMs = 1000;
constexpr double kRetrySeconds = 1.0;
constexpr int kAutoCheckpointPages = 1000;  // SQLite's own default, when no thread checkpoints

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

// The first "<path><tag><n>" that is free; empty if none is.
fs::path first_free(const fs::path& path, const std::string& tag) {
  for (int n = 1; n <= 1000; ++n)
    if (fs::path candidate = with_suffix(path, tag + std::to_string(n)); !taken(candidate)) return candidate;
  return {};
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

// What `file` is when it is there but not a regular file (a FIFO, a folder, a device): SQLite would
// wait forever opening a FIFO, or take a device for a store. Empty for a regular or missing file.
std::string special_file(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  const char* what = S_ISFIFO(st.st_mode)  ? "a FIFO"
                     : S_ISDIR(st.st_mode) ? "a folder"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "something else";
  return file.filename().string() + " is " + what + ", not a file";
}

// What makes a file no database at all before SQLite reads it: SQLite takes a file too short for its
// header as empty. A size that is not a whole number of pages is left to the integrity check, after
// the log is read: SQLite reads only the pages its header counts.
std::string file_damage(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};  // missing or unreadable: not a question of its bytes
  struct stat st {};
  std::array<unsigned char, 100> header{};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  const bool read = regular && size >= header.size() && ::pread(fd, header.data(), header.size(), 0) == 100;
  ::close(fd);
  if (!regular || size == 0) return {};
  if (size < 512) return "only " + std::to_string(size) + " bytes";
  if (!read) return {};
  if (std::memcmp(header.data(), "SQLite format 3", 16) != 0) return "not an SQLite file";
  unsigned page = header[16] << 8 | header[17];
  if (page == 1) page = 65536;
  if (page < 512 || page > 65536 || (page & (page - 1)) != 0) return "no valid page size";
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
  bool said_no_thread = false;
  bool log_checked = false;  // once a run: a log set aside is not set aside again at each retry
  // The file that is open, to notice it deleted or replaced under the game.
  dev_t device = 0;
  ino_t inode = 0;

  ~Impl() {
    // What a lock or a late retry kept back is saved before the game ends, waiting out a lock.
    if (!pending.empty() && !path.empty()) {
      busy_ms = kBusyMs;
      if (!writable) open_for_writing();
      failing = true;  // a failure now is reported below, not as to be tried again
      if (writable) {
        sqlite3_busy_timeout(db, kBusyMs);
        flush();
      }
      if (!pending.empty())
        warn("saved store: " + std::to_string(pending.size()) + " changes could not be saved in " + path.string() +
             " before the game ended");
    }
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
      case SQLITE_INTERRUPT: case SQLITE_PROTOCOL: case SQLITE_ABORT: case SQLITE_SCHEMA:
        return {Opened::failed, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
      default:
        // Another copy of the game made the table first: a file in use, not a damaged one. Only
        // SQLite's own words for that: a damaged schema can hold any text in its names.
        if (db && (rc & 0xff) == SQLITE_ERROR && std::strcmp(sqlite3_errmsg(db), "table kv already exists") == 0)
          return {Opened::failed, sqlite3_errmsg(db)};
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
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      if (std::string special = special_file(with_suffix(path, suffix)); !special.empty())
        return {Opened::failed, special};
    if (std::string damage = file_damage(path); !damage.empty()) return {Opened::damaged, damage};
    // Opened for writing, SQLite would read it anyway and leave read-only companions behind.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const fs::path file = with_suffix(path, suffix);
      if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0)
        return {Opened::failed, file.filename().string() + " is read-only"};
    }
    if (!log_checked) {
      log_checked = true;
      check_the_log();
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

    // Each commit is in the log before it returns, so it survives a kill of the program; the
    // checkpoint thread puts it on the disk shortly after (see the README).
    const bool wal = options.journal != Journal::rollback;
    const bool threaded = options.journal == Journal::wal;
    auto cannot_write = [this](int rc) {
      if (sqlite3_get_autocommit(db) == 0) run(db, "ROLLBACK");
      OpenResult r = failure(rc);
      if (r.status == Opened::failed) r.reason = "cannot write it: " + r.reason;
      return r;
    };
    std::vector<const char*> setup{wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE",
                                   "PRAGMA synchronous=NORMAL"};
    if (threaded) setup.push_back("PRAGMA wal_autocheckpoint=0");  // the checkpointer's work
    for (const char* sql : setup)
      if (int rc = run_waiting(sql); rc != SQLITE_OK) return cannot_write(rc);
    // Another copy of the game may be making the store at this moment: the table is made under the
    // write lock, by whichever copy takes it first. One real write also shows a read-only file or
    // folder, a full disk or a lock that stays, and pays for starting the log (its header is synced)
    // before the game runs rather than in a frame.
    Rows rows;
    int rc = run(db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) rc = run(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kv'", &rows);
    if (rc == SQLITE_OK && rows.empty()) rc = run(db, kTable);
    if (rc == SQLITE_OK) rc = run(db, "PRAGMA user_version=0");
    if (rc == SQLITE_OK) rc = run(db, "COMMIT");
    if (rc != SQLITE_OK) return cannot_write(rc);
    if (OpenResult r = prepare(true); r.status != Opened::ok) return r;
    writable = true;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) device = st.st_dev, inode = st.st_ino;
    if (threaded) start_checkpointer();
    return {Opened::ok, {}};
  }

  // Switching a new file to the log wants it to itself, and SQLite answers "locked" at once, without
  // its busy wait, while another copy of the game reads it: this waits as a busy wait would.
  int run_waiting(const char* sql) {
    int rc = run(db, sql);
    for (int waited = 0; (rc & 0xff) == SQLITE_BUSY && waited < busy_ms; waited += 5) {
      ::usleep(5000);
      rc = run(db, sql);
    }
    return rc;
  }

  void start_checkpointer() {
    checkpointer = std::make_unique<WalCheckpointer>(db, path);
    if (checkpointer->running()) return;
    const std::string why = checkpointer->failure();
    checkpointer.reset();
    // Else the log would grow for the whole run and hold all of it: SQLite checkpoints it itself
    // again, in the commit that fills it.
    sqlite3_wal_autocheckpoint(db, kAutoCheckpointPages);
    if (!said_no_thread)
      warn("saved store: cannot checkpoint " + path.string() + " on a thread of its own (" + why +
           "); SQLite checkpoints its log itself from now on, every " + std::to_string(kAutoCheckpointPages) +
           " pages");
    said_no_thread = true;
  }

  // Sets a damaged log aside before SQLite reads it, which would drop what does not verify without
  // a word (and delete the log at the next clean close).
  void check_the_log() {
    const fs::path log = with_suffix(path, "-wal");
    const LogCheck checked = check_log(path, log);
    if (checked.verdict == LogCheck::Verdict::sound) return;
    const fs::path aside = first_free(log, ".damaged-");
    std::error_code ec;
    if (aside.empty()) ec = std::make_error_code(std::errc::file_exists);
    const bool keep = checked.verdict == LogCheck::Verdict::keep;
    if (!ec && keep) fs::copy_file(log, aside, ec);
    if (!ec && !keep) fs::rename(log, aside, ec);
    if (ec) {
      warn("saved store: the log " + log.string() + " is damaged (" + checked.problem +
           ") and could not be set aside: " + ec.message());
      return;
    }
    warn("saved store: the log " + log.string() + " is damaged (" + checked.problem + "); " +
         (keep ? "copied it to " + aside.string() + ", and the store goes on with what of it verifies"
               : "moved it to " + aside.string() +
                     " (SQLite would take nothing more from it), and the store goes on with the file"));
  }

  // Opens the file only to read it, when it cannot be written; false if it cannot be read either.
  bool open_for_reading() {
    // Without a log all is in the file, which can be read as it is (creating no companions that
    // would stay read-only); a log in a read-only folder without shared memory, likewise.
    std::vector<const char*> queries{"?immutable=1"};
    if (taken(with_suffix(path, "-wal"))) queries.insert(queries.begin(), "?mode=ro");
    for (const char* suffix : {"", "-wal", "-shm"})
      if (!special_file(with_suffix(path, suffix)).empty()) return false;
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
      row.kind = column_int(get, 0);
      row.ival = column_int(get, 1);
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
    if (writable && !failing) {
      follow_the_file();
      if (writable) flush();
    }
  }

  // Every saved value, from the file that is open (even one deleted under it), into `pending`
  // where the game has not written it since.
  void keep_everything() {
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, ival, fval FROM kv", -1, &all, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(all) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(all, 0);
      std::string key(text ? reinterpret_cast<const char*>(text) : "",
                      static_cast<std::size_t>(sqlite3_column_bytes(all, 0)));
      pending.try_emplace(std::move(key),
                          Row{column_int(all, 1), column_int(all, 2), sqlite3_column_double(all, 3)});
    }
    sqlite3_finalize(all);
  }

  // The file at `path` is no longer the one open: writes to it would land in a file no one reads
  // again. Deleted (the save folder with it), it is made again with everything in it; replaced (a
  // backup put back), the game goes on with the file now there.
  void follow_the_file() {
    struct stat st {};
    const bool gone = ::stat(path.c_str(), &st) != 0;
    if (!gone && st.st_dev == device && st.st_ino == inode) return;
    if (gone) keep_everything();
    close();
    std::error_code ec;
    // SQLite leaves the old file's log where it was (it deletes a log only beside its own file), and
    // the next open would read it over the new file.
    const fs::path log = with_suffix(path, "-wal");
    std::string kept;
    if (fs::path aside = first_free(log, ".replaced-"); taken(log) && !aside.empty()) {
      fs::rename(log, aside, ec);
      if (!ec) kept = "; the old file's log is kept as " + aside.string();
    }
    fs::remove(with_suffix(path, "-shm"), ec);
    if (gone && path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    warn("saved store: " + path.string() +
         (gone ? " was deleted while the game ran; made it again and saved all progress in it again"
               : " was replaced while the game ran (a backup put back?); the game goes on with that file") +
         kept);
    OpenResult opened = open_for_writing();
    if (opened.status == Opened::damaged && move_aside(opened.reason).empty()) opened = open_for_writing();
    if (opened.status == Opened::ok) return;
    failing = true;
    if (!open_for_reading())
      warn("saved store: cannot use " + path.string() + " (" + opened.reason + "); changes are kept for this run");
  }

  void sync() {
    if (checkpointer) {
      checkpointer->sync();
    } else if (writable && options.journal != StoreOptions::Journal::rollback) {
      // No thread to do it: the web build (its files are in memory until copied out) or a thread
      // that could not start. Put away, the game draws no frame this could hold up.
      sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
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

void SavedStore::sync() { impl_->sync(); }

fs::path SavedStore::default_path() {
  const fs::path base = user_folder("XDG_DATA_HOME", fs::path(".local") / "share");
  return base.empty() ? fs::path() : base / "busline" / "save.db";
}

}  // namespace engine
