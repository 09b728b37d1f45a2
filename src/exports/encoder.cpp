/*
 * Runs a program as a child process with pipes on its standard input and error output. start()
 * spawns it and leaves a detached thread to collect the error text into a future; write() feeds
 * the input until close_input() marks its end, and wait() reaps the child. take_stderr_tail() and
 * join_reader() block until the error pipe has closed, so they belong after the child's end or a
 * broken pipe.
 */
#include "exports/encoder.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "process/spawn.hpp"

namespace orvane::exports {

namespace {

// Reads the pipe to its end; a read error keeps what was read.
std::optional<std::string> read_all(int fd) {
  std::string text;
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace

Result<Encoder> Encoder::start(const std::filesystem::path& program, const Args& args) {
  auto child = process::spawn(program, args, {process::Io::pipe, process::Io::null, process::Io::pipe});
  if (!child) return fail("ffmpeg spawn: " + child.error());
  // A larger pipe lets a whole frame row batch through per wake-up of the encoder.
  ::fcntl(child->in, F_SETPIPE_SZ, 1 << 20);
  // The task holds the bare descriptor, not the Encoder, so the object can be moved while the
  // thread reads.
  std::packaged_task<std::optional<std::string>()> reader([fd = child->err] { return read_all(fd); });
  auto err = reader.get_future();
  std::thread(std::move(reader)).detach();
  return Encoder(child->pid, child->in, std::move(err));
}

Encoder::Encoder(pid_t pid, int in, std::future<std::optional<std::string>> err)
    : pid_(pid), in_(in), err_(std::move(err)) {}

Encoder::Encoder(Encoder&& o) noexcept : pid_(o.pid_), reaped_(o.reaped_), in_(o.in_), err_(std::move(o.err_)) {
  // The emptied source must neither close the pipe nor kill the child when it is destroyed.
  o.pid_ = -1;
  o.in_ = -1;
  o.reaped_ = true;
}

Encoder::~Encoder() {
  close_input();
  if (pid_ > 0 && !reaped_) {
    kill();
    (void)wait();
  }
  join_reader();
}

std::error_code Encoder::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {errno, std::system_category()};
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

void Encoder::close_input() { process::close_fd(in_); }

void Encoder::kill() {
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

Result<int> Encoder::wait() {
  if (pid_ <= 0 || reaped_) return fail("no child process");
  auto status = process::wait(pid_);
  // Set even when the wait fails, so no later kill() or wait() uses this process number.
  reaped_ = true;
  return status;
}

std::string Encoder::take_stderr_tail() {
  if (!err_.valid()) return {};
  auto text = err_.get();
  return text ? tail_lines(*text) : std::string{};
}

void Encoder::join_reader() {
  if (err_.valid()) err_.wait();
}

}  // namespace orvane::exports
