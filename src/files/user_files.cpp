/*
 * Reads and saves user files behind the path fence and looks up files by name. Both directions
 * resolve links before the fence judges the path. Reading then checks the opened file itself and
 * enforces the size cap; saving checks the extension first and decodes the data before the disk is
 * written.
 */
#include "files/user_files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "files/fence.hpp"
#include "disk/write_atomic.hpp"
#include "base/base64.hpp"
#include "disk/paths.hpp"
#include "find/name_search.hpp"

namespace orvane::files {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSaved[] = {"xlsx", "orvane", "orvanestyle"};

// Closes the descriptor on each return path. A copy would close it twice, so keep a single one.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file(const std::string& path) {
  auto canon = readable(path);
  if (!canon) return fail(canon.error());
  // Non-blocking, so that opening a FIFO never waits for a writer.
  Fd f{::open(canon->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (f.fd < 0) return fail(fmt::format("read {}: {}", path, std::strerror(errno)));
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return fail(fmt::format("read {}: {}", path, std::strerror(errno)));
  // Checked on the open file, so a swap after the fence cannot slip a device in.
  if (!S_ISREG(st.st_mode)) return fail(refusal(*canon));
  if (static_cast<std::uint64_t>(st.st_size) > kReadCap) {
    return fail(fmt::format("read {}: the file is larger than 512 MiB", path));
  }
  // The reported size is only a first guess. A 10-byte file fills its buffer, which grows to 64
  // KiB; the next read returns 0 and the result shrinks back to 10.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  for (;;) {
    if (have == out.size()) {
      if (out.size() >= kReadCap) {
        // Grown past the cap while being read.
        std::uint8_t probe;
        // One more byte tells a file of exactly 512 MiB, which is accepted, from a larger one.
        if (::read(f.fd, &probe, 1) > 0) return fail(fmt::format("read {}: the file is larger than 512 MiB", path));
        break;
      }
      // Doubles the buffer but stops at the cap: 300 MiB grows to 512 MiB, not 600.
      out.resize(std::min<std::size_t>(kReadCap, std::max<std::size_t>(out.size() * 2, 64 * 1024)));
    }
    ssize_t n = ::read(f.fd, out.data() + have, out.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(fmt::format("read {}: {}", path, std::strerror(errno)));
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  out.resize(have);
  return out;
}

Status write_file(const std::string& path, const std::string& b64) {
  const fs::path p(path);
  std::string ext = p.has_filename() ? p.extension().string() : "";
  // Drops the dot and the case, so Plan.XLSX is saved as xlsx; a name without an extension is
  // refused.
  if (!ext.empty()) ext = lower(ext.substr(1));
  if (std::find(std::begin(kSaved), std::end(kSaved), ext) == std::end(kSaved)) {
    return fail(fmt::format("Orvane does not save .{} files.", ext));
  }
  if (!p.has_filename()) return fail(fmt::format("write {}: no file name", path));
  if (p.parent_path().empty()) return fail(fmt::format("write {}: no folder", path));
  std::error_code ec;
  // Only the folder is resolved, since the file may not exist yet.
  fs::path folder = fs::canonical(p.parent_path(), ec);
  if (ec) return fail(fmt::format("write {}: {}", path, ec.message()));
  const fs::path target = folder / p.filename();
  if (auto ok = fenced(target); !ok) return ok;
  // Decoding comes before the write, so malformed input leaves an existing file untouched.
  auto bytes = base64::decode(b64);
  if (!bytes) return fail(fmt::format("decode: {}", bytes.error()));
  if (auto err = fsutil::write_atomic(target, *bytes))
    return fail(fmt::format("write {}: {}", path, fsutil::describe(err)));
  return {};
}

Result<std::vector<std::string>> find_named_files(const std::string& name) {
  auto first = name.find_first_not_of(" \t\n\r\f\v");
  // A blank name or one with a slash cannot match a single component, so the answer is an empty
  // list, not an error.
  if (first == std::string::npos || name.find('/') != std::string::npos) return std::vector<std::string>{};
  return find::find_by_name(paths::home(), name, find::SearchLimits{});
}

}  // namespace orvane::files
