/*
 * Writes one file through a memory buffer. put() gathers small blocks in buf_, where used_ counts
 * the waiting bytes, and sends a block at least as large as the buffer straight to the descriptor
 * once drain() has emptied what came before it. open() comes first, and flush_and_close() must end
 * a good write, since the destructor closes the descriptor without writing what is still buffered.
 */
#include "dpx/out_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvane::dpx {

namespace {
std::string cause(int err) { return std::strerror(err); }
}  // namespace

OutFile::~OutFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status OutFile::open(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return fail(path.string() + ": " + cause(errno));
  used_ = 0;
  return {};
}

Status OutFile::drain() {
  std::size_t done = 0;
  while (done < used_) {
    ssize_t n = ::write(fd_, buf_.data() + done, used_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(cause(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
  return {};
}

Status OutFile::put(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= buf_.size()) {
    // Large blocks skip the buffer.
    if (auto s = drain(); !s) return s;
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(cause(errno));
      }
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
  }
  while (!bytes.empty()) {
    if (used_ == buf_.size()) {
      if (auto s = drain(); !s) return s;
    }
    std::size_t n = std::min(bytes.size(), buf_.size() - used_);
    std::memcpy(buf_.data() + used_, bytes.data(), n);
    used_ += n;
    bytes = bytes.subspan(n);
  }
  return {};
}

Status OutFile::flush_and_close() {
  auto s = drain();
  int fd = fd_;
  // Cleared before the close, so the destructor cannot close the same number again, even when
  // close reports an error.
  fd_ = -1;
  if (::close(fd) != 0 && s) return fail(cause(errno));
  return s;
}

}  // namespace orvane::dpx
