/*
 * Writes new content to a temporary file beside the target, syncs it and renames it over the
 * target. The public functions share one routine and differ in the file mode and in whether the
 * failed step is reported. The steps run in a fixed order, and the first error skips the later
 * ones and removes the temporary.
 */
#include "disk/write_atomic.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>

namespace orvane::fsutil {
namespace {

struct NoFileNameCategory : std::error_category {
  const char* name() const noexcept override { return "orvane.fsutil"; }
  std::string message(int) const override { return "no file name"; }
  // Lets a caller compare the error with std::errc::invalid_argument without knowing this
  // category.
  std::error_condition default_error_condition(int) const noexcept override { return std::errc::invalid_argument; }
};

const std::error_category& no_file_name_category() {
  // An error_code keeps a pointer to its category, so the category must be one object that
  // outlives the call.
  static NoFileNameCategory cat;
  return cat;
}

std::error_code last_error() { return {errno, std::system_category()}; }

std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the data: if 60 of 100 bytes were taken, the next call starts
    // at byte 60 with 40 left.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // Without this, a write that makes no progress would loop forever.
    if (n == 0) return std::make_error_code(std::errc::io_error);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

std::atomic<std::uint64_t>& write_seq() {
  static std::atomic<std::uint64_t> seq{0};
  return seq;
}

std::filesystem::path temp_path_for(const std::filesystem::path& target, std::uint64_t seq) {
  // For "a.json", process 42 and number 7 this gives "a.json.part-42-7". It stays in the target's
  // folder because a rename cannot cross file systems.
  auto name = target.filename().string() + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(seq);
  return target.parent_path() / name;
}

namespace {

// `mode` is the temporary's mode; a private one is set again past the mask.
std::error_code write_file_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                  const FailureSeam& seam, mode_t mode, WriteStep* failed) {
  WriteStep unused{};
  // Names the step being tried. After success it is left at rename, so it means something only
  // together with an error.
  WriteStep& step = failed ? *failed : unused;
  step = WriteStep::open;
  auto file_name = target.filename();
  if (file_name.empty() || file_name == "." || file_name == "..") {
    return {1, no_file_name_category()};
  }
  auto tmp = temp_path_for(target, write_seq().fetch_add(1));
  auto injected = [&](WriteStep step) { return seam ? seam(step) : std::error_code{}; };

  std::error_code ec = injected(WriteStep::open);
  int fd = -1;
  if (!ec) {
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return last_error();  // nothing was created
    // The mode given to open is cut by the umask and applies only to a newly created file, so it
    // is set explicitly here.
    if (mode != 0666) (void)::fchmod(fd, mode);
  } else {
    return ec;
  }
  step = WriteStep::write;
  ec = injected(WriteStep::write);
  if (!ec) ec = write_all(fd, bytes);
  if (!ec) step = WriteStep::sync;
  if (!ec) ec = injected(WriteStep::sync);
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on incomplete content.
  if (!ec && ::fdatasync(fd) != 0) ec = last_error();
  // The descriptor is closed after a failure too, and an earlier error is kept over one from
  // close.
  if (::close(fd) != 0 && !ec) ec = last_error();
  if (!ec) step = WriteStep::rename;
  if (!ec) ec = injected(WriteStep::rename);
  if (!ec && std::rename(tmp.c_str(), target.c_str()) != 0) ec = last_error();
  if (ec) ::unlink(tmp.c_str());
  return ec;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  // A view of the same bytes, not a copy; the text must stay alive while it is used.
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

std::error_code write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                             const FailureSeam& seam) {
  return write_file_atomic(target, bytes, seam, 0666, nullptr);
}

std::error_code write_atomic(const std::filesystem::path& target, std::string_view text, const FailureSeam& seam) {
  return write_atomic(target, bytes_of(text), seam);
}

std::error_code write_atomic_private(const std::filesystem::path& target, std::string_view text, WriteStep* failed,
                                     const FailureSeam& seam) {
  return write_file_atomic(target, bytes_of(text), seam, 0600, failed);
}

std::string describe(const std::error_code& ec) { return ec.message(); }

}  // namespace orvane::fsutil
