// Copies a saved store's write-ahead log into the store file on a thread of its own, so that no
// saved write on the main thread ever waits for the disk.
#pragma once
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

struct sqlite3;

namespace engine {

// Watches the writer's commits; once the log holds `kPages` pages, checkpoints it from its own
// connection (a passive checkpoint: it never blocks the writer, and the writer starts the log over
// once it is all copied).
class WalCheckpointer {
 public:
  static constexpr int kPages = 1000;

  // `writer` is the main connection; its log hook is ours from now until destruction.
  WalCheckpointer(sqlite3* writer, std::filesystem::path path);
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

 private:
  static int on_commit(void* self, sqlite3*, const char*, int pages);
  void loop();

  sqlite3* writer_;
  std::filesystem::path path_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace engine
