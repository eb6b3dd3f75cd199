// Tests of the saved key-value store: values across reopen, a kill mid-write, damaged files moved aside.
// Long because it holds the tables of damaged files and the child processes that kill and race the
// store, which share its fixtures; the log's own checks are in LogCheckTest.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "StoreTestKit.h"
#include "engine/store/SavedStore.h"

namespace {

namespace fs = std::filesystem;
using engine::SavedStore;

// "K<i>", the keys the kill helper writes.
std::string key(int i) {
  std::string text = "K";
  return text += std::to_string(i);
}

// For n = 1, save.db gives save.db.damaged-1. The += joins the text to the file name, where /
// would make a path inside it.
fs::path damaged_name(const fs::path& path, int n) {
  return fs::path(path) += ".damaged-" + std::to_string(n);
}

// Opens the store at `path` and hands back what the opening wrote on stderr.
std::unique_ptr<SavedStore> open_store(const fs::path& path, std::string& report) {
  // The capture covers only the constructor, so the report holds nothing from later writes, and it
  // replaces what an earlier opening left in the string.
  testing::internal::CaptureStderr();
  auto store = std::make_unique<SavedStore>(path);
  report = testing::internal::GetCapturedStderr();
  return store;
}

// Returns void because ASSERT_EQ leaves the function with a plain return. sqlite3_open creates a
// missing file, which is how some cases below build a database that never was a store.
void exec_sql(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The bytes of a closed store at `scratch` holding "K0".."K1999", a couple of dozen pages.
std::string valid_store(const fs::path& scratch) {
  {
    // The block closes the store before its bytes are read. With a write-ahead log, recent commits
    // can sit beside the main file until the last connection closes.
    SavedStore store(scratch);
    for (int i = 0; i < 2000; ++i) store.set_int(key(i), i);
  }
  std::string bytes = read_bytes(scratch);
  // The callers damage the file around its middle, so it must be larger than 65536 bytes for that
  // spot to lie well away from the first pages.
  EXPECT_GT(bytes.size(), 16u * 4096u) << "too small to damage across pages";
  return bytes;
}

// A closed store small enough for one page per tree: the kv rows on page 2, its key index on page 3.
std::string small_store(const fs::path& scratch) {
  {
    SavedStore store(scratch);
    store.set_int("TotalCash", 1000);
    for (int i = 0; i < 10; ++i) store.set_int(key(i), i);
  }
  return read_bytes(scratch);
}

// `key` as the store file alone holds it, without its log (as a power cut leaves it unsynced); -1 if absent.
int int_in_file_alone(const fs::path& path, const char* key) {
  const fs::path alone = fs::path(path) += ".alone";
  fs::copy_file(path, alone, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  int value = -1;
  if (sqlite3_open_v2(alone.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT ival FROM kv WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
      if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  fs::remove(alone);
  return value;
}

// `sql` run on a valid store: a schema object that is not ours.
std::function<std::string(const fs::path&)> with_sql(const char* sql) {
  // The bytes small_store returns are dropped; only the file it leaves at scratch is wanted, which
  // the SQL then changes. The pointer is kept until the case runs, so pass a string literal.
  return [sql](const fs::path& scratch) {
    small_store(scratch);
    exec_sql(scratch, sql);
    return read_bytes(scratch);
  };
}

class SavedStoreTest : public ScratchFolderTest {
 protected:
  SavedStoreTest() : ScratchFolderTest("busline-store") {}
};

TEST_F(SavedStoreTest, KeepsValuesAcrossReopen) {
  // None of these folders exist; opening the store has to create them.
  const fs::path path = dir_ / "new" / "folders" / "save.db";
  // Pasted into SQL text, this key would end the string early; it must be handled purely as data.
  const std::string odd_key = "it's \"quoted\"; DROP TABLE kv; --";
  {
    SavedStore store(path);
    EXPECT_EQ(store.get_int("TotalCash"), 0);
    EXPECT_EQ(store.get_float("VolumeValue"), 0.0f);
    store.set_int("TotalCash", 2500);
    store.set_int("TotalCash", 3500);
    // The lowest int, written as a sum because 2147483648 does not fit an int before the minus is
    // applied.
    store.set_int("Debt", -2147483647 - 1);
    store.set_float("VolumeValue", 0.4f);
    store.set_float("Cold", -1.0e-30f);
    // A key holds one type at a time: writing the other type replaces the value, and reading it as
    // the old type then gives 0.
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
  // Floats are compared exactly on purpose: storing them must not round, not even a tiny negative
  // one.
  EXPECT_EQ(store.get_float("VolumeValue"), 0.4f);
  EXPECT_EQ(store.get_float("Cold"), -1.0e-30f);
  EXPECT_EQ(store.get_float("IntThenFloat"), 2.5f);
  EXPECT_EQ(store.get_int("IntThenFloat"), 0);
  EXPECT_EQ(store.get_int("FloatThenInt"), 3);
  EXPECT_EQ(store.get_float("FloatThenInt"), 0.0f);
  EXPECT_EQ(store.get_int(odd_key), 11);
  // Near misses of written keys: Level_20 is 1 here, so a lookup by prefix would not give 0.
  EXPECT_EQ(store.get_int("Level_2"), 0);
  EXPECT_EQ(store.get_int("TotalCash2"), 0);
  // A float written as 0 is there; a key never written, or an int, is not a saved float.
  store.set_float("Muted", 0.0f);
  EXPECT_TRUE(store.has_float("Muted"));
  EXPECT_TRUE(store.has_float("VolumeValue"));
  EXPECT_FALSE(store.has_float("Never"));
  EXPECT_FALSE(store.has_float("FloatThenInt"));
}

TEST_F(SavedStoreTest, AStoredNumberBeyondAnIntReadsAsTheNearestInt) {
  const fs::path path = dir_ / "save.db";
  { SavedStore store(path); store.set_int("TotalCash", 1); }
  exec_sql(path, "UPDATE kv SET ival = 99999999999 WHERE key = 'TotalCash';"
                 "INSERT INTO kv(key, kind, ival, fval) VALUES('Debt', 0, -99999999999, 0)");
  SavedStore store(path);
  EXPECT_EQ(store.get_int("TotalCash"), 2147483647);
  EXPECT_EQ(store.get_int("Debt"), -2147483647 - 1);
}

TEST_F(SavedStoreTest, EmptyFileIsAFreshStore) {
  const fs::path path = dir_ / "save.db";
  write_bytes(path, "");
  std::string report;
  // The store is a temporary that closes at the end of this statement, so the last line of the
  // test reads the value from the file.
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

  const auto [pid, reports] = start_store_child({path.c_str(), "1000000"});
  ASSERT_GE(pid, 0);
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
      {"a changed byte in the key index",
       [](const fs::path& scratch) {
         std::string bytes = small_store(scratch);
         // The key as the index holds it: only lookups by key miss it, a plain check passes.
         const std::size_t at = bytes.find("TotalCash", 2 * 4096);
         EXPECT_LT(at, 3u * 4096u) << "the index is not on page 3";
         bytes[at] = 'U';
         return bytes;
       }},
      {"store cut short by a few bytes",
       [](const fs::path& scratch) {
         const std::string whole = small_store(scratch);
         return whole.substr(0, whole.size() - 3);
       }},
      {"a 1-byte file", [](const fs::path&) { return std::string("x"); }},
      // Found by fuzzing: SQLite calls it an error, not corruption, and the file stayed in use.
      {"an unsupported schema format",
       [](const fs::path& scratch) {
         std::string bytes = small_store(scratch);
         bytes[47] = '\x0f';  // the schema format number, 1 to 4 in a real file
         return bytes;
       }},
      // Found by fuzzing: a newer write format makes SQLite open the file read-only, as if the folder were.
      {"a file format version this game does not write",
       [](const fs::path& scratch) {
         std::string bytes = small_store(scratch);
         bytes[18] = '\x30';
         return bytes;
       }},
      {"a trigger in the schema",
       with_sql("CREATE TRIGGER zero AFTER INSERT ON kv BEGIN UPDATE kv SET ival = 0 WHERE key = 'TotalCash'; END")},
      {"a view in the schema", with_sql("CREATE VIEW cash AS SELECT ival FROM kv WHERE key = 'TotalCash'")},
      {"an extra index", with_sql("CREATE INDEX by_value ON kv(ival)")},
      {"an extra table beside kv", with_sql("CREATE TABLE extra(x)")},
      // Found by fuzzing: SQLite's message for a damaged schema quotes the names in it, here
      // "already exists", which a second copy's race must not be mistaken for.
      {"a damaged schema whose names say \"already exists\"",
       [](const fs::path&) {
         return read_bytes(BUSLINE_TEST_DATA "/../fuzz/corpus/store_open/schema_name_already_exists.store");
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

TEST_F(SavedStoreTest, AWriteBlockedByALockIsKeptShownAndSavedOnceFree) {
  const fs::path path = dir_ / "save.db";
  SavedStore store(path);
  store.set_int("TotalCash", 1);

  // Another copy of the game holding the write lock makes our write fail after the busy wait.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once without changing anything; other connections can still
  // read.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  testing::internal::CaptureStderr();
  // Two writes fail in a row but only one line is reported, and it names TotalCash, the first of
  // them.
  store.set_int("TotalCash", 2);
  store.set_int("Level3", 1);
  store.poll(10.0);  // still locked: tries without waiting, stays quiet
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
  EXPECT_NE(report.find("TotalCash"), std::string::npos) << report;
  EXPECT_FALSE(store.can_save());
  EXPECT_EQ(store.notice(), "Progress cannot be saved");
  EXPECT_EQ(store.get_int("TotalCash"), 2) << "the game sees what it wrote";
  // A second store sees only the file, which still holds the old value while the new one waits in
  // memory.
  EXPECT_EQ(SavedStore(path).get_int("TotalCash"), 1);

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  store.poll(10.5);  // within a second of the last try: not yet
  EXPECT_FALSE(store.can_save());
  // Exactly one second after the try at 10.0 is late enough. This one try saves both kept writes,
  // Level3 as well as TotalCash.
  store.poll(11.0);
  EXPECT_TRUE(store.can_save());
  EXPECT_EQ(store.notice(), "");
  SavedStore reader(path);
  EXPECT_EQ(reader.get_int("TotalCash"), 2);
  EXPECT_EQ(reader.get_int("Level3"), 1);
  // After the recovery, writes go straight to the file again, without another poll.
  store.set_int("TotalCash", 3);
  EXPECT_EQ(reader.get_int("TotalCash"), 3);
}

// Runs `check` in a child process without root's right to write anywhere; its failures come back.
std::string unprivileged(const std::function<std::string()>& check) {
  // A gtest failure in a forked child is not counted by the parent, so the check returns its
  // failures as text, sent back through a pipe. An empty result means that it passed.
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string failures = "could not drop root";
    // The group goes first: once the user is no longer root, the process may not change its group.
    // Run by an ordinary user, the check starts without any switch.
    if (geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0)) failures = check();
    if (write(fds[1], failures.data(), failures.size()) < 0) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  std::string failures;
  char buf[512];
  // Reads to the end before waiting for the child; the other way round, a text larger than the
  // pipe holds would block both sides.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) failures.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? failures : "the check crashed";
}

TEST_F(SavedStoreTest, AStoreThatCannotBeWrittenShowsItsProgressAndSavesOnceItCan) {
  struct Case {
    const char* name;
    fs::perms folder, file;
  };
  using P = fs::perms;
  const P read_only = P::owner_read | P::group_read | P::others_read;
  // On a folder the exec right allows reaching the files in it; without the write right, none can
  // be created, renamed or deleted.
  const P folder_read_only = read_only | P::owner_exec | P::group_exec | P::others_exec;
  // In the second row the file itself may be written, but SQLite also needs a journal beside it,
  // and the folder does not allow that.
  const Case cases[] = {
      {"read-only folder and file", folder_read_only, read_only},
      {"read-only folder", folder_read_only, read_only | P::owner_write},
      {"read-only file", folder_read_only | P::owner_write, read_only},
  };
  fs::permissions(dir_, folder_read_only | P::owner_write);  // the child may enter
  int case_no = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / std::to_string(++case_no);
    const fs::path path = folder / "save.db";
    {
      // Filled while everything can still be written, and closed before the rights are taken away.
      SavedStore store(path);
      store.set_int("TotalCash", 1000);
      store.set_int("Level0", 1);
    }
    const std::string before = read_bytes(path);
    // As root, both are handed to the user the child becomes: only an owner may change the rights
    // back, as the check does later. An ordinary user owns them already.
    if (geteuid() == 0) {
      ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    fs::permissions(path, c.file);
    fs::permissions(folder, c.folder);

    // Runs in the forked child, so what it changes in the captured variables stays there; only the
    // returned text comes back.
    const std::string failures = unprivileged([&] {
      std::string f;
      // Collects each failed check and goes on, so one run shows all of them.
      auto expect = [&f](bool ok, const std::string& what) {
        if (!ok) f += what + "; ";
      };
      std::string report;
      auto store = open_store(path, report);
      expect(std::count(report.begin(), report.end(), '\n') == 1, "one report line, not: " + report);
      expect(store->get_int("TotalCash") == 1000 && store->get_int("Level0") == 1, "progress shown");
      expect(!store->can_save() && store->notice() == "Progress cannot be saved", "the notice");
      store->set_int("TotalCash", 2000);
      expect(store->get_int("TotalCash") == 2000, "the write seen");
      // The write is seen through the store while the file keeps its exact bytes.
      expect(read_bytes(path) == before, "file unchanged");

      // Once the player frees the folder, the next try saves what was kept.
      std::error_code ec;
      // With ec a refused change does not throw; it shows up as a failed "saving again" below.
      fs::permissions(folder, fs::perms::owner_all, ec);
      fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, ec);
      store->poll(1.0);
      expect(store->can_save() && store->notice().empty(), "saving again");
      // Read through a second store, so the value has to come from the file and not from what the
      // first one kept.
      expect(SavedStore(path).get_int("TotalCash") == 2000, "saved once it could be");
      return f;
    });
    EXPECT_EQ(failures, "");
    // Gives the write right back even if the child failed before doing so; otherwise an ordinary
    // user could not empty the folder in TearDown.
    fs::permissions(folder, fs::perms::owner_all);
  }
}

TEST_F(SavedStoreTest, WithNoPlaceForTheFileProgressStaysInMemoryAndSaysSo) {
  std::string report;
  testing::internal::CaptureStderr();
  engine::StoreOptions options;
  // A path is still passed, but no file may appear there, neither on a write nor on a later poll.
  options.memory_only = true;
  SavedStore store(dir_ / "save.db", options);
  report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("memory"), std::string::npos) << report;
  // The notice is up from the start, before anything has been written.
  EXPECT_EQ(store.notice(), "Progress cannot be saved");
  store.set_int("TotalCash", 1000);
  EXPECT_EQ(store.get_int("TotalCash"), 1000);
  store.poll(5.0);
  EXPECT_FALSE(fs::exists(dir_ / "save.db"));

  // Without HOME or XDG_DATA_HOME the password database's home folder is used: never a relative path.
  std::vector<std::pair<const char*, std::string>> saved;
  // The values are copied, since the pointers from getenv may not outlive the unsetenv calls.
  for (const char* name : {"HOME", "XDG_DATA_HOME"})
    if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
  unsetenv("HOME");
  unsetenv("XDG_DATA_HOME");
  const fs::path fallback = SavedStore::default_path();
  // Put back right after the call, so later tests in this process find their environment
  // unchanged. A variable that was not set stays unset.
  for (const auto& [name, v] : saved) setenv(name, v.c_str(), 1);
  EXPECT_TRUE(fallback.empty() || fallback.is_absolute()) << fallback;
}

TEST_F(SavedStoreTest, EveryCommitIsAnnouncedAndEachJournalKeepsTheValues) {
  using Journal = engine::StoreOptions::Journal;
  for (Journal journal : {Journal::wal, Journal::wal_exclusive, Journal::rollback}) {
    SCOPED_TRACE(static_cast<int>(journal));
    const fs::path path = dir_ / ("save-" + std::to_string(static_cast<int>(journal)) + ".db");
    int commits = 0;
    {
      engine::StoreOptions options;
      options.journal = journal;
      options.after_commit = [&commits] { ++commits; };
      SavedStore store(path, options);
      store.set_int("TotalCash", 1000);
      store.set_float("VolumeValue", 0.5f);
      EXPECT_EQ(commits, 2);
      EXPECT_TRUE(store.can_save());
      // Put away, the web build's store (no checkpoint thread) takes its log into the file at once.
      store.sync();
      if (journal != Journal::wal) {
        EXPECT_EQ(int_in_file_alone(path, "TotalCash"), 1000);
      }
    }
    engine::StoreOptions options;
    options.journal = journal;
    SavedStore store(path, options);
    EXPECT_EQ(store.get_int("TotalCash"), 1000);
    EXPECT_EQ(store.get_float("VolumeValue"), 0.5f);
  }
}

}  // namespace

namespace {

TEST_F(SavedStoreTest, TwoCopiesStartingAtOnceBothKeepEveryWrite) {
  // A few races on a missing and an empty save; scripts/store_race.sh runs hundreds.
  const std::string command = std::string(BUSLINE_TOOL_store_race) + " '" + dir_.string() + "' 6 20";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[256] = {};
  const bool said = std::fgets(line, sizeof line, out) != nullptr;
  const int status = pclose(out);
  EXPECT_TRUE(said);
  EXPECT_EQ(status, 0) << line;
}

TEST_F(SavedStoreTest, AWriteHeldBackByALockAtOpenIsSavedAtExit) {
  const fs::path path = dir_ / "save.db";
  SavedStore(path).set_int("TotalCash", 1);
  // Another copy of the game holds the write lock through our open and lets go 1.5 s in: after the
  // open's busy wait, but within the one at exit.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  });
  std::string report;
  {
    auto store = open_store(path, report);
    EXPECT_FALSE(store->can_save());
    store->set_int("TotalCash", 2);
    testing::internal::CaptureStderr();
    store.reset();
    report += testing::internal::GetCapturedStderr();
  }
  release.join();
  sqlite3_close(other);
  EXPECT_EQ(report.find("before the game ended"), std::string::npos) << report;
  EXPECT_EQ(SavedStore(path).get_int("TotalCash"), 2);
}

TEST_F(SavedStoreTest, ASpecialFileIsNeverOpenedAsTheStore) {
  struct Case {
    const char* name;
    const char* suffix;  // which of the store's files
    std::function<void(const fs::path&)> make;
    const char* said;
  };
  const Case cases[] = {
      {"the file a FIFO", "", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
      {"the file a folder", "", [](const fs::path& p) { fs::create_directory(p); }, "folder"},
      {"the file a device", "", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "device"},
      {"its log a FIFO", "-wal", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
      {"its shared memory a FIFO", "-shm", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
  };
  int case_no = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / std::to_string(++case_no);
    fs::create_directories(dir);
    const fs::path path = dir / "save.db";
    if (*c.suffix) SavedStore(path).set_int("TotalCash", 1000);
    const fs::path special = fs::path(path) += c.suffix;
    c.make(special);
    const auto type = fs::symlink_status(special).type();

    std::string report;
    auto store = open_store(path, report);
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    EXPECT_NE(report.find(c.said), std::string::npos) << report;
    EXPECT_EQ(store->notice(), "Progress cannot be saved");
    store->set_int("Level0", 1);
    EXPECT_EQ(store->get_int("Level0"), 1);
    testing::internal::CaptureStderr();
    store->poll(5.0);
    store.reset();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fs::symlink_status(special).type(), type) << "the special file was touched";
    EXPECT_FALSE(fs::exists(damaged_name(path, 1)));
  }
}

TEST_F(SavedStoreTest, AFileThatSQLiteReadsWholeIsKeptWhateverItsSize) {
  const fs::path path = dir_ / "save.db";
  small_store(path);
  // A power cut in the middle of growing the file leaves bytes past the pages its header counts.
  write_bytes(path, read_bytes(path) + std::string(100, '\x11'));
  std::string report;
  auto store = open_store(path, report);
  EXPECT_EQ(report, "");
  EXPECT_FALSE(fs::exists(damaged_name(path, 1)));
  EXPECT_EQ(store->get_int("TotalCash"), 1000);
  EXPECT_EQ(store->get_int(key(9)), 9);
  EXPECT_TRUE(store->can_save());
}

TEST_F(SavedStoreTest, TheSaveFolderDeletedOrTheFileReplacedWhileTheGameRuns) {
  const fs::path folder = dir_ / "busline";
  const fs::path path = folder / "save.db";
  const fs::path backup = dir_ / "backup.db";
  {
    SavedStore old(backup);
    old.set_int("TotalCash", 7);
    old.set_int("Level5", 1);
  }
  SavedStore store(path);
  store.set_int("TotalCash", 3000);
  store.set_int("Level0", 1);

  // The folder deleted: noticed at the next write, made again with everything in it.
  fs::remove_all(folder);
  testing::internal::CaptureStderr();
  store.set_int("Vehicle1", 1);
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("deleted"), std::string::npos) << report;
  EXPECT_TRUE(store.can_save());
  {
    SavedStore reader(path);
    EXPECT_EQ(reader.get_int("TotalCash"), 3000);
    EXPECT_EQ(reader.get_int("Level0"), 1);
    EXPECT_EQ(reader.get_int("Vehicle1"), 1);
  }

  // A backup put back: the game goes on with it, and the log of the file it replaced never reaches it.
  fs::copy_file(backup, fs::path(path) += ".new");
  fs::rename(fs::path(path) += ".new", path);
  testing::internal::CaptureStderr();
  store.set_int("Level1", 1);
  report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("replaced"), std::string::npos) << report;
  EXPECT_EQ(store.get_int("TotalCash"), 7);
  EXPECT_EQ(store.get_int("Level5"), 1);
  EXPECT_EQ(store.get_int("Level0"), 0);
  EXPECT_EQ(store.get_int("Level1"), 1);
  EXPECT_TRUE(store.can_save());
  EXPECT_TRUE(fs::exists(fs::path(path) += "-wal.replaced-1"));
}

TEST_F(SavedStoreTest, WithoutACheckpointThreadSQLiteCheckpointsAndTheGameSaysSoOnce) {
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_all);
  const fs::path folder = dir_ / "nobody";
  fs::create_directories(folder);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  }
  const fs::path path = folder / "save.db";
  const std::string failures = unprivileged([&] {
    // No thread can start: the process may not have one more.
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) return std::string("no limit on threads");
    std::string f;
    {
      testing::internal::CaptureStderr();
      SavedStore store(path);
      // Some 2,000 pages of log, twice what SQLite lets the log hold before it checkpoints.
      for (int i = 0; i < 1000; ++i) store.set_int(key(i % 50), i);
      std::error_code ec;
      const auto log = fs::file_size(fs::path(path) += "-wal", ec);
      if (ec || log > 1100u * (24 + 4096)) f += "the log grew to " + std::to_string(log) + " bytes; ";
      if (!store.can_save()) f += "cannot save; ";
      store.sync();  // put away: without the thread, the log goes into the file here
      if (int_in_file_alone(path, key(49).c_str()) != 999) f += "the file lacks what the log held; ";
      store.poll(1.0);
      const std::string report = testing::internal::GetCapturedStderr();
      if (std::count(report.begin(), report.end(), '\n') != 1 || report.find("checkpoint") == std::string::npos)
        f += "said: " + report;
    }
    testing::internal::CaptureStderr();
    SavedStore again(path);
    testing::internal::GetCapturedStderr();
    if (again.get_int(key(49)) != 999) f += "lost writes; ";
    return f;
  });
  EXPECT_EQ(failures, "");
}

}  // namespace
