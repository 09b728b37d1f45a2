/*
 * Gathers small runs of bytes in the caller's buffer and sends large ones straight to the file
 * descriptor. Bytes reach the file in the order of the put calls, because a direct block goes out
 * behind whatever is still buffered. Only flush_and_close writes the remainder; the destructor
 * just closes the descriptor.
 */
#include "sequences/out_file.hpp"

#include <fcntl.h>
#include <sys/uio.h>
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
  if (bytes.size() >= kDirect) {
    // Large blocks skip the buffer: one writev with whatever it holds.
    iovec io[2] = {{buf_.data(), used_}, {const_cast<std::uint8_t*>(bytes.data()), bytes.size()}};
    // With an empty buffer the first piece is left out, so the loop only sees pieces that have
    // bytes to send.
    iovec* first = used_ ? io : io + 1;
    int count = used_ ? 2 : 1;
    while (count > 0) {
      ssize_t n = ::writev(fd_, first, count);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(cause(errno));
      }
      // Skip what went out, whole pieces first, then part of the next.
      auto left = static_cast<std::size_t>(n);
      // Resumes after a short write: with 100 buffered and 70000 new bytes, n = 300 drops the
      // first piece and moves the second on by 200.
      for (; count > 0 && left >= first->iov_len; --count, ++first) left -= first->iov_len;
      if (count > 0) {
        first->iov_base = static_cast<std::uint8_t*>(first->iov_base) + left;
        first->iov_len -= left;
      }
    }
    used_ = 0;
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
  // Cleared before the close, so the destructor cannot close the same descriptor again.
  fd_ = -1;
  if (::close(fd) != 0 && s) return fail(cause(errno));
  return s;
}

}  // namespace orvane::dpx
