// Copies a saved store's write-ahead log into the store file on a thread of its own, so that no
// saved write on the main thread ever waits for the disk.
#include "engine/store/WalCheckpointer.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

namespace engine {

using SteadyClock = std::chrono::steady_clock;

WalCheckpointer::WalCheckpointer(sqlite3* writer, std::filesystem::path path)
    : writer_(writer), path_(std::move(path)) {
  try {
    thread_ = std::thread([this] { loop(); });
  } catch (const std::system_error& e) {
    failure_ = std::string("no thread for it: ") + e.what();
    return;
  }
  {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return started_; });
  }
  if (!running_) {
    thread_.join();
    return;
  }
  // Not under our lock: a commit takes the connection's lock, then ours.
  sqlite3_wal_hook(writer_, &WalCheckpointer::on_commit, this);
}

WalCheckpointer::~WalCheckpointer() {
  if (!thread_.joinable()) return;
  if (running_) sqlite3_wal_hook(writer_, nullptr, nullptr);
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

int WalCheckpointer::on_commit(void* self, sqlite3*, const char*, int) {
  static_cast<WalCheckpointer*>(self)->request(SteadyClock::now() + kDelay);
  return SQLITE_OK;
}

void WalCheckpointer::sync() {
  if (running_) request(SteadyClock::now());
}

void WalCheckpointer::request(SteadyClock::time_point due) {
  {
    std::lock_guard lock(mutex_);
    // The first commit since the last checkpoint sets the time: a stream of writes (a slider
    // dragged) is checkpointed every `kDelay`, not put off while it lasts.
    if (requested_ && due_ <= due) return;
    requested_ = true;
    due_ = due;
  }
  wake_.notify_one();
}

bool WalCheckpointer::open_connection() {
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    failure_ = std::string("cannot open it: ") + sqlite3_errmsg(db_);
    return false;
  }
  sqlite3_busy_timeout(db_, 1000);  // its own thread: waiting here holds up no frame
  // A connection knows the file keeps a log only once it has read it: before that every checkpoint
  // is a no-op and the log grows for the whole run.
  if (sqlite3_exec(db_, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
    failure_ = std::string("cannot read it: ") + sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

void WalCheckpointer::loop() {
  const bool opened = open_connection();
  {
    std::lock_guard lock(mutex_);
    started_ = true;
    running_ = opened;
  }
  wake_.notify_one();
  if (!opened) {
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return requested_ || stop_; });
    // A sooner request (the game put away) or the stop cuts the wait short.
    wake_.wait_until(lock, due_, [this] { return stop_ || due_ <= SteadyClock::now(); });
    const bool stopping = stop_;
    requested_ = false;  // commits from now on ask for the next checkpoint
    lock.unlock();
    // Passive: copies what no reader still needs and waits on no lock. With synchronous=NORMAL (the
    // default FULL too) it syncs the log before copying and the file after.
    int log_pages = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &log_pages, &copied);
    lock.lock();
    if (stopping) break;
    // Another copy of the game reading an old state keeps some pages back: try again in a while.
    if (rc == SQLITE_OK && copied < log_pages && !requested_) {
      requested_ = true;
      due_ = SteadyClock::now() + 10 * kDelay;
    }
  }
  lock.unlock();
  sqlite3_close(db_);
  db_ = nullptr;
}

}  // namespace engine
