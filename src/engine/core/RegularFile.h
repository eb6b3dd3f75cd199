// Files named from outside (scene data, scenario files, caches, the outbox) opened without hanging
// on a FIFO or a device and without reading a directory: regular files only, up to a stated size.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// The whole of `path` when it is a regular file of at most `max_bytes` bytes; otherwise nothing,
// and `error` says why ("is a directory, not a file", "is larger than 1 MB", "cannot be opened: ...").
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes,
                                             std::string& error);

// A descriptor for appending to `path`, created when missing; -1 with `error` when what is there is
// not a regular file or cannot be opened. Never blocks (a FIFO with no reader is refused).
int open_regular_for_append(const std::filesystem::path& path, std::string& error);

// "is a directory, not a file" and the like for what `mode` (a stat mode) is, or empty for a regular file.
std::string not_regular(unsigned mode);

// "64 MB", "512 KB" or "100 bytes", for the limits in messages.
std::string size_text(std::uintmax_t bytes);

}  // namespace engine
