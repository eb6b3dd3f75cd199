// Copies a saved store's write-ahead log into the store file on a thread of its own, so that no
// saved write on the main thread ever waits for the disk.
#pragma once
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace engine {

// Watches the writer's commits; `kDelay` after one, checkpoints the log from its own connection: the
// log is synced to the disk, copied into the file and the file synced. A passive checkpoint: it never
// blocks the writer, and the writer starts the log over once it is all copied.
class WalCheckpointer {
 public:
  // Long enough to take a level's or a purchase's few writes in one checkpoint.
  static constexpr std::chrono::milliseconds kDelay{100};

  // `writer` is the main connection; its log hook is ours from now until destruction, if the thread
  // runs. Waits for the thread to open its connection.
  WalCheckpointer(sqlite3* writer, std::filesystem::path path);
  // Checkpoints once more, then stops.
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // Whether the thread runs with its connection; if not, `failure()` says why.
  bool running() const { return running_; }
  const std::string& failure() const { return failure_; }
  // Asks for a checkpoint now rather than after the delay (the game is put away); never waits.
  void sync();

 private:
  static int on_commit(void* self, sqlite3*, const char*, int pages);
  void request(std::chrono::steady_clock::time_point due);
  void loop();
  bool open_connection();

  sqlite3* writer_;
  std::filesystem::path path_;
  sqlite3* db_ = nullptr;  // the thread's own connection
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  std::chrono::steady_clock::time_point due_{};
  bool started_ = false;  // the thread has tried its connection
  bool stop_ = false;
  bool running_ = false;
  std::string failure_;
  std::thread thread_;
};

}  // namespace engine
