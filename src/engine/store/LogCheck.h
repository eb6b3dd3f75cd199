// Reads a saved store's write-ahead log before SQLite does: SQLite drops a log whose header does not
// verify, and every frame from the first that does not, without a word.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

struct LogCheck {
  enum class Verdict {
    sound,       // missing, verifies, or ends in a write cut off by a kill (never reported as saved)
    keep,        // damaged: SQLite would drop some of it, and what it drops is not in the file
    set_aside,   // damaged, but SQLite gains nothing from it (the file holds all it held, or its header is gone)
  };
  Verdict verdict = Verdict::sound;
  std::string problem;  // what does not verify, for the report
};

// Checks the log `log` of the store file `db`. A log that another copy of the game is writing as
// it is read is left alone (it reads differently twice).
LogCheck check_log(const std::filesystem::path& db, const std::filesystem::path& log);

// The bytes of `path` if it is a regular file (opened non-blocking, so a FIFO never holds us) of at
// most `limit` bytes; nothing otherwise.
std::optional<std::string> read_regular(const std::filesystem::path& path, std::size_t limit);

}  // namespace engine
