// The saved key-value store: the player's progress, kept in an SQLite file that survives a kill.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/store/StoreOptions.h"

namespace engine {

// Saved progress: integers and floats by text key, each write committed on its own.
class SavedStore {
 public:
  // Opens or creates the store at `path` (parent folders created) and checks it whole. A file that
  // is not a valid store (any bytes that are not one, cut short, a changed byte, a schema object
  // that is not ours) is renamed aside to a new unused name next to it ("save.db.damaged-1", "-2",
  // ..., its -wal/-shm companions with it) and reported with one line on stderr naming both paths;
  // the file is never deleted; a fresh store is then created. A store that can be read but not
  // written (read-only folder, full disk, locked for over a second) is read: its progress shows,
  // and writes are kept for this run and retried (see `poll`), and at the latest when the store is
  // destroyed. A damaged log beside it is set aside as "save.db-wal.damaged-N" and reported. A file
  // or companion that is a FIFO, a folder or a device is never opened: progress stays in memory. An
  // empty path keeps everything in memory. While writes do not reach the file, `can_save()` is false.
  // Another copy of the game may open the same file at the same time.
  explicit SavedStore(std::filesystem::path path, StoreOptions options = {});
  ~SavedStore();
  SavedStore(const SavedStore&) = delete;
  SavedStore& operator=(const SavedStore&) = delete;

  int get_int(std::string_view key) const;      // 0 if absent or stored as float
  float get_float(std::string_view key) const;  // 0.0f if absent or stored as int
  // Whether a float was ever written under `key`: tells a saved 0.0 from a key never written.
  bool has_float(std::string_view key) const;
  bool has_int(std::string_view key) const;  // likewise for an integer
  // A key holds one type: the last write wins, and reads see it at once. Once a write returns with
  // `can_save()` true it is in the file and survives a kill of the program; shortly after, it is on
  // the disk. A write that cannot reach the file is reported on stderr (once until saving works
  // again), never thrown. A file deleted or replaced since it was opened is noticed here.
  void set_int(std::string_view key, int value);
  void set_float(std::string_view key, float value);

  // True while every write has reached the file.
  bool can_save() const;
  // One short line for the player while progress cannot be saved; empty otherwise.
  std::string notice() const;
  // Called once a frame with the run's real time in seconds: while writes are not reaching the file,
  // tries again (reopening it if need be) at most once a second, without waiting on a lock.
  void poll(double now_seconds);
  // The game is put away and may be killed with no further frame: the log goes into the file now
  // rather than shortly: on the checkpoint thread, never waiting; without one (the web build, or a
  // thread that could not start), here.
  void sync();

  const std::filesystem::path& path() const { return path_; }

  // $XDG_DATA_HOME/busline/save.db, else $HOME/.local/share/busline/save.db, else the same under
  // the user's home folder from the password database; empty (memory only) if none is known.
  static std::filesystem::path default_path();

 private:
  std::filesystem::path path_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
