// Copies a saved store's write-ahead log into the store file on a thread of its own, so that no
// saved write on the main thread ever waits for the disk.
#include "engine/store/WalCheckpointer.h"

#include <sqlite3.h>

#include <utility>

#include "engine/core/Log.h"

namespace engine {

WalCheckpointer::WalCheckpointer(sqlite3* writer, std::filesystem::path path)
    : writer_(writer), path_(std::move(path)), thread_([this] { loop(); }) {
  sqlite3_wal_hook(writer_, &WalCheckpointer::on_commit, this);
}

WalCheckpointer::~WalCheckpointer() {
  sqlite3_wal_hook(writer_, nullptr, nullptr);
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

int WalCheckpointer::on_commit(void* self, sqlite3*, const char*, int pages) {
  auto* me = static_cast<WalCheckpointer*>(self);
  if (pages < kPages) return SQLITE_OK;
  {
    std::lock_guard lock(me->mutex_);
    if (me->requested_) return SQLITE_OK;
    me->requested_ = true;
  }
  me->wake_.notify_one();
  return SQLITE_OK;
}

void WalCheckpointer::loop() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    warn("saved store: cannot open " + path_.string() + " to checkpoint it: " + sqlite3_errmsg(db));
    sqlite3_close(db);
    db = nullptr;
  }
  if (db) sqlite3_busy_timeout(db, 1000);  // its own thread: waiting here holds up no frame
  // A connection knows the file keeps a log only once it has read it: before that every checkpoint
  // is a no-op and the log grows for the whole run.
  if (db && sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
    warn("saved store: cannot read " + path_.string() + " to checkpoint it: " + sqlite3_errmsg(db));
    sqlite3_close(db);
    db = nullptr;
  }
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return requested_ || stop_; });
    if (stop_) break;
    lock.unlock();
    // Passive: copies what no reader still needs and waits on no lock; what is left goes next time.
    if (db) sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.lock();
    requested_ = false;
  }
  lock.unlock();
  sqlite3_close(db);
}

}  // namespace engine
