// Headless services: adverts and events recorded, links checked, the debug log counted.
#include "engine/services/Services.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"
#include "engine/store/WriteHook.h"

namespace engine {

const char* ad_kind_name(AdKind k) {
  switch (k) {
    case AdKind::hide: return "hide";
    case AdKind::top_left: return "top-left";
    case AdKind::top_right: return "top-right";
    case AdKind::rectangle: return "rectangle";
    case AdKind::interstitial: return "interstitial";
  }
  // Reached only when `k` holds a value outside the enumerators, such as one cast from an int.
  return "?";
}

// The banner flags build up: top-left then top-right leaves both on, until a hide clears all
// three. An interstitial goes into the history but changes no flag.
void Adverts::record(AdKind k) {
  calls_.push_back(k);
  switch (k) {
    case AdKind::hide: top_left = top_right = rectangle = false; break;
    case AdKind::top_left: top_left = true; break;
    case AdKind::top_right: top_right = true; break;
    case AdKind::rectangle: rectangle = true; break;
    case AdKind::interstitial: break;
  }
}

int Adverts::count(AdKind k) const { return static_cast<int>(std::count(calls_.begin(), calls_.end(), k)); }

Analytics::Analytics(std::filesystem::path outbox) : outbox_(std::move(outbox)) {}

// The event joins the in-memory list first, so `count` and `events` include it even when the
// outbox can't be opened or written.
void Analytics::log_event(const std::string& name) {
  events_.push_back(name);
  if (outbox_.empty()) return;
  // One line per event, synced, so an event logged before a kill is still there to send.
  std::error_code ec;
  std::filesystem::create_directories(outbox_.parent_path(), ec);
  std::string error;
  int fd = open_regular_for_append(outbox_, error);
  if (fd < 0) {
    std::error_code ec_kind;
    // A regular or missing file, or a status that can't be read (`none`), keeps the path, so the
    // next event tries again.
    const auto kind = std::filesystem::status(outbox_, ec_kind).type();
    if (kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::not_found &&
        kind != std::filesystem::file_type::none) {
      // A FIFO or a folder in its place never becomes a file by itself: events stay in memory.
      warn("analytics: the outbox " + outbox_.string() + " " + error + "; events are kept in memory only");
      // An empty path sends later events out at the early return above, so this warning comes
      // once.
      outbox_.clear();
      return;
    }
    warn("analytics: cannot open the outbox " + outbox_.string() + " (" + error + ")");
    return;
  }
  std::string line;
  line.reserve(name.size() + 16);
  line += "{\"event\":\"";
  for (char c : name) {
    // A name `a"b` is written as `a\"b`. Bytes below 0x20 are dropped, so a newline can't split
    // the record; the unsigned cast keeps UTF-8 bytes, which a signed char would make negative.
    if (c == '"' || c == '\\') line += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) line += c;
  }
  line += "\"}\n";
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    warn("analytics: cannot write the outbox " + outbox_.string());
  ::fdatasync(fd);
  ::close(fd);
  written();
}

int Analytics::count(const std::string& name) const {
  return static_cast<int>(std::count(events_.begin(), events_.end(), name));
}

bool is_web_address(const std::string& url) {
  auto starts = [&](const char* p) {
    std::string s(p);
    if (url.size() <= s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
    return true;
  };
  if (!starts("http://") && !starts("https://")) return false;
  // The unsigned cast lets bytes from 0x80 up pass; spaces, control characters and DEL fail.
  return std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

bool Platform::open_url(const std::string& url) {
  if (!is_web_address(url)) {
    warn("refused to open \"" + url + "\": only http and https addresses are opened");
    return false;
  }
  // Set only after the check passes, so a refused address leaves the previous value.
  last_opened = url;
  launch_url(url);
  return true;
}

void Platform::debug_log(const std::string& line) {
  ++log_counts_[line];
  std::fprintf(stderr, "log: %s\n", line.c_str());
}

int Platform::logged(const std::string& line) const {
  // `find` adds no entry for a line never logged, as `[]` would.
  auto it = log_counts_.find(line);
  return it == log_counts_.end() ? 0 : it->second;
}

}  // namespace engine
