// Walks a finished QuickTime file's movie atom to the timecode sample
// descriptions and sets their 24-hour flag in place.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "prores/libav_movie.hpp"

namespace orvane::av {

namespace {

constexpr std::uint32_t kTimecode24h = 0x2;

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint64_t be64(const std::uint8_t* p) { return std::uint64_t{be32(p)} << 32 | be32(p + 4); }

struct Atom {
  std::uint64_t start, body, end;  // offsets of the atom, its body and its end
  std::string_view type;
};

// The atoms between `from` and `to` of `b`; false on a malformed size.
bool children(const std::vector<std::uint8_t>& b, std::uint64_t from, std::uint64_t to, std::vector<Atom>& out) {
  while (from + 8 <= to) {
    std::uint64_t size = be32(&b[from]), header = 8;
    if (size == 1) {
      if (from + 16 > to) return false;
      size = be64(&b[from + 8]);
      header = 16;
    } else if (size == 0) {
      size = to - from;
    }
    if (size < header || from + size > to) return false;
    out.push_back({from, from + header, from + size, std::string_view(reinterpret_cast<const char*>(&b[from + 4]), 4)});
    from += size;
  }
  return true;
}

// Offsets (within the movie atom) of the flags of every 'tmcd' sample entry.
void find_flags(const std::vector<std::uint8_t>& b, const Atom& atom, std::vector<std::uint64_t>& flags) {
  static constexpr std::string_view containers[] = {"moov", "trak", "mdia", "minf", "stbl"};
  if (atom.type == "stsd") {
    std::vector<Atom> entries;
    if (atom.body + 8 > atom.end || !children(b, atom.body + 8, atom.end, entries)) return;
    // Sample entry: 6 reserved, 2 data reference index, 4 reserved, then the flags.
    for (const auto& e : entries)
      if (e.type == "tmcd" && e.body + 16 <= e.end) flags.push_back(e.body + 12);
    return;
  }
  for (auto c : containers) {
    if (atom.type != c) continue;
    std::vector<Atom> kids;
    if (!children(b, atom.body, atom.end, kids)) return;
    for (const auto& k : kids) find_flags(b, k, flags);
  }
}

}  // namespace

Status mark_timecode_24h(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  // Top-level atoms are read by their headers alone; only the movie atom is loaded.
  std::uint64_t pos = 0;
  const off_t length = ::lseek(fd, 0, SEEK_END);
  if (length < 0) return fail(std::strerror(errno));
  while (pos + 8 <= static_cast<std::uint64_t>(length)) {
    std::uint8_t head[16];
    if (::pread(fd, head, sizeof head, static_cast<off_t>(pos)) < 8) return fail("unreadable movie");
    std::uint64_t size = be32(head);
    if (size == 1) size = be64(head + 8);
    if (size == 0) size = static_cast<std::uint64_t>(length) - pos;
    if (size < 8 || pos + size > static_cast<std::uint64_t>(length)) return fail("malformed movie");
    if (std::string_view(reinterpret_cast<const char*>(head + 4), 4) == "moov") {
      std::vector<std::uint8_t> moov(size);
      if (::pread(fd, moov.data(), size, static_cast<off_t>(pos)) != static_cast<ssize_t>(size))
        return fail("unreadable movie");
      std::vector<Atom> top;
      if (!children(moov, 0, size, top) || top.empty()) return fail("malformed movie");
      std::vector<std::uint64_t> flags;
      find_flags(moov, top[0], flags);
      if (flags.empty()) return fail("no timecode track");
      for (auto at : flags) {
        std::uint32_t v = be32(&moov[at]) | kTimecode24h;
        std::uint8_t out[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
        if (::pwrite(fd, out, 4, static_cast<off_t>(pos + at)) != 4) return fail(std::strerror(errno));
      }
      return {};
    }
    pos += size;
  }
  return fail("no movie atom");
}

}  // namespace orvane::av
