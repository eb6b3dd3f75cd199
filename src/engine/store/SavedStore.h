// The saved key-value store: the player's progress, kept in an SQLite file that survives a kill.
#pragma once
#include <filesystem>
#include <memory>
#include <string_view>

namespace engine {

// Saved progress: integers and floats by text key, each write committed on its own.
class SavedStore {
 public:
  // Opens or creates the store at `path` (parent folders created). A file that is not a valid store
  // (random bytes, truncated, wrong schema) is renamed aside to a new unused name next to it
  // ("save.db.damaged-1", "-2", ..., its -wal/-shm companions with it) and reported with one line
  // on stderr naming both paths; the file is never deleted; a fresh store is then created. If the
  // store cannot be opened at all, that is reported and values are kept in memory for this run.
  explicit SavedStore(std::filesystem::path path);
  ~SavedStore();
  SavedStore(const SavedStore&) = delete;
  SavedStore& operator=(const SavedStore&) = delete;

  int get_int(std::string_view key) const;      // 0 if absent or stored as float
  float get_float(std::string_view key) const;  // 0.0f if absent or stored as int
  // Whether a float was ever written under `key`: tells a saved 0.0 from a key never written.
  bool has_float(std::string_view key) const;
  bool has_int(std::string_view key) const;  // likewise for an integer
  // A key holds one type: the last write wins. A failed write is reported on stderr, never thrown.
  void set_int(std::string_view key, int value);
  void set_float(std::string_view key, float value);

  const std::filesystem::path& path() const { return path_; }

  // $XDG_DATA_HOME/busline/save.db, else $HOME/.local/share/busline/save.db.
  static std::filesystem::path default_path();

 private:
  std::filesystem::path path_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
