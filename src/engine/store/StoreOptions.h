// How a saved store keeps its file: the journal, and a call after each write that reached it.
#pragma once
#include <functional>

namespace engine {

struct StoreOptions {
  enum class Journal {
    wal,            // write-ahead log with shared memory; checkpoints run on a thread of their own
    wal_exclusive,  // write-ahead log without shared memory, one connection only (the web build)
    rollback,       // a rollback journal deleted after each commit
  };
  Journal journal = Journal::wal;
  // Keep progress in memory for this run only, saying so (no place for the file is known).
  bool memory_only = false;
  // Runs on the caller's thread after each commit of saved writes (the web build copies the
  // store's folder to the browser's storage there).
  std::function<void()> after_commit;
};

}  // namespace engine
