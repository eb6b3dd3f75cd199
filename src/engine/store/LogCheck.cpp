// Reads a saved store's write-ahead log before SQLite does. The log: a 32-byte header, then frames of
// a 24-byte header and one page image; each frame's checksum runs on from the one before.
#include "engine/store/LogCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

namespace {

using u32 = std::uint32_t;
using Bytes = const unsigned char*;

constexpr u32 kMagic = 0x377f0682;  // its low bit tells the checksums' byte order
constexpr u32 kVersion = 3007000;
constexpr std::size_t kHeader = 32;
constexpr std::size_t kFrameHeader = 24;
// A log checkpointed every 0.1 s, or every 1000 pages, never grows this big: one that does is left
// to SQLite rather than read whole into memory twice.
constexpr std::size_t kLargest = std::size_t{64} << 20;

u32 be32(Bytes p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | u32{p[3]}; }
u32 le32(Bytes p) { return u32{p[3]} << 24 | u32{p[2]} << 16 | u32{p[1]} << 8 | u32{p[0]}; }

struct Sum {
  u32 s1 = 0, s2 = 0;
  bool operator==(const Sum&) const = default;
};

// The words the checksum adds, in the order its byte-order bit says.
std::vector<u32> words(Bytes p, std::size_t n, bool big) {
  std::vector<u32> w(n / 4);
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = big ? be32(p + 4 * i) : le32(p + 4 * i);
  return w;
}

Sum add(Sum s, const std::vector<u32>& w) {
  for (std::size_t i = 0; i + 1 < w.size(); i += 2) {
    s.s1 += w[i] + s.s2;
    s.s2 += w[i + 1] + s.s1;
  }
  return s;
}

bool valid_page_size(u32 page) { return page >= 512 && page <= 65536 && (page & (page - 1)) == 0; }

bool one_byte_apart(u32 a, u32 b) {
  const u32 x = a ^ b;
  int bytes = 0;
  for (int i = 0; i < 4; ++i) bytes += ((x >> (8 * i)) & 0xff) != 0;
  return bytes == 1;
}

u32 inverse(u32 odd) {
  u32 x = odd;  // Newton's steps double the correct low bits each time: 3, 6, 12, 24, 48
  for (int i = 0; i < 4; ++i) x *= 2 - odd * x;
  return x;
}

// A frame whose checksum fails by one changed byte is damage; a kill between the two writes of a
// frame (its header, then its page) leaves a stale page that no one byte explains. The sums are
// linear: a change of d in word 2p moves the end sum by d * M^k (1, 1), in word 2p+1 by d * M^k (0, 1),
// where k is the number of pairs after p and M = [[1, 1], [1, 2]]. Gives the word's index and the
// value it had, if one changed byte explains `got` against `want`.
struct Fix {
  std::size_t word;
  u32 was;
};
std::optional<Fix> one_byte_fix(const std::vector<u32>& w, Sum got, Sum want) {
  const u32 d1 = got.s1 - want.s1, d2 = got.s2 - want.s2;
  u32 a = 1, b = 0, c = 0, d = 1;  // M^k
  for (std::size_t p = w.size() / 2; p-- > 0;) {
    for (std::size_t k : {0u, 1u}) {
      const u32 v1 = k == 0 ? a + b : b, v2 = k == 0 ? c + d : d;  // one of them is odd: M is invertible mod 2
      const u32 delta = (v1 & 1) ? d1 * inverse(v1) : d2 * inverse(v2);
      const std::size_t at = 2 * p + k;
      if (delta != 0 && delta * v1 == d1 && delta * v2 == d2 && one_byte_apart(w[at] - delta, w[at]))
        return Fix{at, w[at] - delta};
    }
    const u32 na = a + c, nb = b + d, nc = a + 2 * c, nd = b + 2 * d;
    a = na, b = nb, c = nc, d = nd;
  }
  return std::nullopt;
}

struct Frame {
  u32 page = 0;
  u32 commit = 0;  // the file's size in pages after a commit; 0 inside a transaction
  std::string image;
  bool verified = false;
  bool explained = false;  // fails by one changed byte (set right in `page`, `commit`, `image`)
};

// Page `page` (from 1) of the store file, empty past its end.
std::string page_of(const std::string& file, u32 page_size, u32 page) {
  const std::size_t at = std::size_t{page - 1} * page_size;
  return page >= 1 && at + page_size <= file.size() ? file.substr(at, page_size) : std::string();
}

}  // namespace

std::optional<std::string> read_regular(const fs::path& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= limit) {
    bytes.emplace();
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes->append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

LogCheck check_log(const fs::path& db, const fs::path& log) {
  LogCheck out;
  std::optional<std::string> read = read_regular(log, kLargest);
  if (!read || read->size() < kHeader) return out;  // SQLite reads nothing from it either
  if (read_regular(log, kLargest) != read) return out;  // being written as we read: another copy's
  const std::string& bytes = *read;
  const std::string file = read_regular(db, kLargest).value_or(std::string());
  const Bytes h = reinterpret_cast<Bytes>(bytes.data());

  u32 file_page = file.size() >= 100 ? be32(reinterpret_cast<Bytes>(file.data()) + 16) >> 16 : 0;
  if (file_page == 1) file_page = 65536;
  if (!valid_page_size(file_page)) file_page = 0;
  const u32 magic = be32(h);
  bool header_ok = (magic & ~1u) == kMagic && be32(h + 4) == kVersion && valid_page_size(be32(h + 8));
  const u32 page = valid_page_size(be32(h + 8)) ? be32(h + 8) : file_page;
  if (page == 0) {
    // Not even a page size: SQLite drops it all, and there is no telling what it held.
    if (bytes.size() > kHeader) out = {LogCheck::Verdict::set_aside, "its header is damaged"};
    return out;
  }
  const std::size_t frame_size = kFrameHeader + page;
  // With its magic number damaged, the byte order is the one under which the first frame verifies.
  bool big = magic & 1;
  if ((magic & ~1u) != kMagic && bytes.size() >= kHeader + frame_size) {
    const Sum from{be32(h + 24), be32(h + 28)};
    Bytes f = h + kHeader;
    std::vector<u32> w = words(f, 8, true), data = words(f + kFrameHeader, page, true);
    w.insert(w.end(), data.begin(), data.end());
    big = add(from, w) == Sum{be32(f + 16), be32(f + 20)};
  }
  header_ok = header_ok && add({}, words(h, 24, big)) == Sum{be32(h + 24), be32(h + 28)};

  std::vector<Frame> frames;
  std::size_t shown = 0;  // frames SQLite keeps: up to the last commit before the first that fails
  bool unbroken = header_ok;
  Sum run{be32(h + 24), be32(h + 28)};
  for (std::size_t at = kHeader; at + frame_size <= bytes.size(); at += frame_size) {
    const Bytes f = h + at;
    const bool salt1 = std::memcmp(f + 8, h + 16, 4) == 0, salt2 = std::memcmp(f + 12, h + 20, 4) == 0;
    if (!salt1 && !salt2) break;  // a frame left from an earlier run of the log (one bad byte keeps one salt)
    Frame fr{be32(f), be32(f + 4), bytes.substr(at + kFrameHeader, page), false, false};
    std::vector<u32> w = words(f, 8, big), data = words(f + kFrameHeader, page, big);
    w.insert(w.end(), data.begin(), data.end());
    const Sum got = add(run, w), want{be32(f + 16), be32(f + 20)};
    fr.verified = salt1 && salt2 && fr.page != 0 && got == want;
    run = want;
    if (!fr.verified && salt1 && salt2) {
      if ((got.s1 == want.s1 && one_byte_apart(got.s2, want.s2)) ||
          (got.s2 == want.s2 && one_byte_apart(got.s1, want.s1))) {
        fr.explained = true;  // its stored checksum took the change
        run = got;
      } else if (std::optional<Fix> fix = one_byte_fix(w, got, want)) {
        fr.explained = true;
        if (fix->word == 0) fr.page = fix->was;
        if (fix->word == 1) fr.commit = fix->was;
        if (fix->word >= 2) {
          const std::size_t byte = 4 * (fix->word - 2);
          for (int i = 0; i < 4; ++i)
            fr.image[byte + static_cast<std::size_t>(i)] =
                static_cast<char>(fix->was >> (big ? 8 * (3 - i) : 8 * i));
        }
      }
    } else if (!fr.verified && got == want) {
      fr.explained = one_byte_apart(be32(f + 8), be32(h + 16)) || one_byte_apart(be32(f + 12), be32(h + 20));
    }
    unbroken = unbroken && fr.verified;
    if (unbroken && fr.commit != 0) shown = frames.size() + 1;
    frames.push_back(std::move(fr));
  }

  std::size_t first_bad = 0;
  while (first_bad < frames.size() && frames[first_bad].verified) ++first_bad;
  // All verifies: a transaction left without its commit by a kill had not returned, so it is no write.
  if (header_ok && first_bad == frames.size()) return out;
  // A last frame that no one changed byte explains: cut off by a kill between its two writes.
  if (header_ok && first_bad + 1 == frames.size() && !frames[first_bad].explained) return out;

  // What the log meant (through its last commit) against what SQLite would show (the part it keeps).
  std::size_t meant = 0;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i].commit != 0) meant = i + 1;
  std::map<u32, std::string> meant_pages, shown_pages;
  for (std::size_t i = 0; i < meant; ++i) meant_pages[frames[i].page] = frames[i].image;
  for (std::size_t i = 0; i < shown; ++i) shown_pages[frames[i].page] = frames[i].image;
  if (meant == 0) return out;  // no finished write in it: nothing to lose
  const std::size_t file_pages = file_page != 0 ? file.size() / file_page : 0;
  bool holds_more = frames[meant - 1].commit != (shown != 0 ? frames[shown - 1].commit : file_pages);
  bool file_holds_all = page == file_page;
  for (const auto& [number, image] : meant_pages) {
    const std::string in_file = page == file_page ? page_of(file, page, number) : std::string();
    auto kept = shown_pages.find(number);
    holds_more = holds_more || image != (kept != shown_pages.end() ? kept->second : in_file);
    file_holds_all = file_holds_all && image == in_file;
  }
  if (!holds_more) return out;
  const std::string where = header_ok ? "frame " + std::to_string(first_bad + 1) + " of " +
                                            std::to_string(frames.size()) + " does not verify"
                                      : "its header does not verify";
  // Without its header SQLite reads none of it; with the file holding all of it, replaying the part
  // that verifies would only take pages back to older states.
  if (!header_ok || file_holds_all) return {LogCheck::Verdict::set_aside, where};
  return {LogCheck::Verdict::keep, where};
}

}  // namespace engine
