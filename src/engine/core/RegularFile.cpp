// Regular files only, opened non-blocking and read up to a limit.
#include "engine/core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

// An empty result means "go on": both openers put it straight into their error text and then test
// that for empty.
std::string not_regular(unsigned mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "is a directory, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "is not a regular file";
}

// Only exact multiples get a larger unit, so no limit is shown rounded: 1048576 gives "1 MB",
// 1572864 gives "1536 KB", 1500 gives "1500 bytes" and 0 gives "0 bytes".
std::string size_text(std::uintmax_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes,
                                             std::string& error) {
  // Non-blocking, so a FIFO opens at once (and is then refused) instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = errno == ENOENT ? "does not exist" : std::string("cannot be opened: ") + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::optional<std::string> text;
  // Asks the open descriptor rather than the path, so the type and size belong to the very file
  // being read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    error = std::string("cannot be read: ") + std::strerror(errno);
  } else if (error = not_regular(st.st_mode); !error.empty()) {
  } else if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
    error = "is larger than " + size_text(max_bytes);
  } else {
    std::string out;
    // The size is a first guess. A file that reports 0 yet has content still works, since the loop
    // below grows the buffer.
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // Read until the end, a byte past the limit telling of a file that grew meanwhile.
    for (;;) {
      // The buffer is full but the end is not yet seen. With a limit of 100 and a file of 100
      // bytes it grows to 101: a read of 0 then accepts the file, while one more byte makes got
      // 101 and refuses it.
      if (got == out.size()) {
        if (out.size() > max_bytes) break;
        out.resize(std::min<std::uintmax_t>(max_bytes + 1, out.size() + 65536));
      }
      const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      // A signal interrupted the read before any data came; nothing is lost by trying again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (error.empty() && got > max_bytes) error = "is larger than " + size_text(max_bytes);
    if (error.empty()) {
      // Cuts off the part of the buffer that no read filled, such as the probe byte or the tail of
      // a file that shrank.
      out.resize(got);
      text = std::move(out);
    }
  }
  ::close(fd);
  return text;
}

// The caller owns the returned descriptor and must close it; on failure it is closed here. A FIFO
// without a reader already fails in open, while one with a reader opens and is refused by its
// mode.
int open_regular_for_append(const std::filesystem::path& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    error = std::string("cannot be opened: ") + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::string("cannot be read: ") + std::strerror(errno);
  } else {
    // Also clears whatever text the caller left in error, so the test below sees this call's
    // result alone.
    error = not_regular(st.st_mode);
  }
  if (!error.empty()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace engine
