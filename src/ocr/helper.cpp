/*
 * Starts the helper on pipes, sets its resource limits, and only then feeds it the bytes while
 * gathering its answer in one poll loop. The kernel enforces memory and processor time; the loop
 * watches the wall clock and the answer's size. Once started, the helper is waited for on each
 * path, so none stays behind as a zombie. How the exchange ended is weighed together with the exit
 * status before the answer is parsed.
 */
#include "ocr/helper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "ocr/texts.hpp"
#include "process/spawn.hpp"

namespace orvane::ocr {
namespace {

using Clock = std::chrono::steady_clock;

// Far more than any page's phrases; a helper that says more is not to be believed.
constexpr std::size_t kMaxAnswer = std::size_t{64} << 20;

std::string failed(std::string_view why) { return fmt::format("{}{}", kFailed, why); }

// One OpenMP thread per helper: the queue already runs one helper per core.
const std::vector<std::string>& helper_env() {
  static const std::vector<std::string> env = {"OMP_THREAD_LIMIT=1", "LC_ALL=C", "PATH=/usr/bin:/bin"};
  return env;
}

// Set from here before the helper has read a byte, so it never runs unlimited.
bool limit(pid_t pid, int resource, rlim_t soft, rlim_t hard) {
  rlimit r{soft, hard};
  return ::prlimit(pid, static_cast<__rlimit_resource>(resource), &r, nullptr) == 0;
}

// With 120 seconds a page, three pages get a soft limit of 360 and a hard one of 362. The kernel
// sends SIGXCPU at the first and SIGKILL at the second. The chain stops at the first failure,
// leaving its errno for the caller.
bool apply_limits(pid_t pid, const Limits& l, unsigned pages) {
  rlim_t cpu = rlim_t{l.cpu_seconds} * pages;
  return limit(pid, RLIMIT_AS, l.memory_bytes, l.memory_bytes) && limit(pid, RLIMIT_CPU, cpu, cpu + 2) &&
         limit(pid, RLIMIT_CORE, 0, 0);
}

// `done` only says that the exchange ended by itself; whether the helper succeeded is for its exit
// status to tell.
enum class Ending { done, late, too_much };

// A helper that dies before taking all its input must not take this process
// with it: SIGPIPE is held back on this thread while writing and dropped after.
struct NoPipeSignal {
  sigset_t pipe, old;
  NoPipeSignal() {
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
  }
  ~NoPipeSignal() {
    timespec none{0, 0};
    // A SIGPIPE raised while blocked stays pending and would strike as soon as the old mask
    // returns, so it is taken out first. The zero timeout makes this return at once when there is
    // none.
    while (sigtimedwait(&pipe, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
};

// Feeds the bytes and gathers the answer until the helper closes its output,
// the deadline passes or the answer grows past belief.
Ending exchange(process::Child& c, std::span<const std::uint8_t> bytes, std::string& out, Clock::time_point deadline) {
  NoPipeSignal held;
  ::fcntl(c.in, F_SETFL, ::fcntl(c.in, F_GETFL) | O_NONBLOCK);
  std::size_t sent = 0;
  // Closing the input is how the helper learns that nothing more comes, so empty input is closed
  // straight away.
  if (bytes.empty()) process::close_fd(c.in);
  char buf[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Ending::late;
    // Both pipes are watched together: writing everything first could deadlock with a helper that
    // is itself stuck on a full output pipe.
    pollfd fds[2] = {{c.out, POLLIN, 0}, {c.in, POLLOUT, 0}};
    int n = ::poll(fds, c.in >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (n < 0 && errno != EINTR) return Ending::done;
    if (n <= 0) continue;
    if (c.in >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = ::write(c.in, bytes.data() + sent, bytes.size() - sent);
      if (w > 0) sent += static_cast<std::size_t>(w);
      // A write error such as EPIPE ends only the feeding, since the helper may still have an
      // answer to give.
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || sent == bytes.size()) process::close_fd(c.in);
    }
    if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      ssize_t r = ::read(c.out, buf, sizeof buf);
      // Reading zero bytes is the regular end: the helper has closed its output.
      if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) return Ending::done;
      if (r > 0) out.append(buf, static_cast<std::size_t>(r));
      if (out.size() > kMaxAnswer) return Ending::too_much;
    }
  }
}

// Parsing runs without exceptions, so malformed text comes back as a discarded value. An error
// text from the helper is passed on unchanged.
Result<nlohmann::json> read_answer(const std::string& out) {
  auto j = nlohmann::json::parse(out, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail(failed("the reader gave no answer."));
  if (auto e = j.find("error"); e != j.end()) {
    if (e->is_string()) return fail(e->get<std::string>());
    return fail(failed("the reader gave no answer."));
  }
  return j;
}

}  // namespace

std::filesystem::path helper_beside_program() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return kHelperName;
  return exe.parent_path() / kHelperName;
}

Result<nlohmann::json> run_helper(std::span<const std::uint8_t> bytes, const std::vector<std::string>& args,
                                  const Limits& limits, unsigned pages) {
  // Zero pages would make both time limits zero.
  pages = std::max(pages, 1u);
  auto program = limits.helper.empty() ? helper_beside_program() : limits.helper;
  auto child = process::spawn(program, args, {process::Io::pipe, process::Io::pipe, process::Io::null}, &helper_env());
  if (!child) return fail(failed(fmt::format("the reader could not be started ({}).", child.error())));
  auto& c = *child;
  if (!apply_limits(c.pid, limits, pages)) {
    // Kept before the clean-up calls below can change errno.
    std::string why = std::strerror(errno);
    ::kill(c.pid, SIGKILL);
    process::close_fd(c.in);
    process::close_fd(c.out);
    (void)process::wait(c.pid);
    return fail(failed(fmt::format("the reader could not be limited ({}).", why)));
  }
  std::string out;
  Ending ending = exchange(c, bytes, out, Clock::now() + limits.wall * pages);
  // Without the kill, the wait below could last as long as the helper cares to run.
  if (ending != Ending::done) ::kill(c.pid, SIGKILL);
  process::close_fd(c.in);
  process::close_fd(c.out);
  auto status = process::wait(c.pid);
  // Checked before the status, which would only show the kill sent above.
  if (ending == Ending::late) return fail(failed("it took too long and was stopped."));
  if (!status) return fail(failed(status.error()));
  // This process sent no kill here, so these two signals are read as the processor-time limit,
  // soft or hard.
  if (WIFSIGNALED(*status) && (WTERMSIG(*status) == SIGXCPU || WTERMSIG(*status) == SIGKILL) &&
      ending == Ending::done) {
    return fail(failed("it took too long and was stopped."));
  }
  if (ending != Ending::done || !process::exited_ok(*status)) return fail(failed("the reader stopped unexpectedly."));
  return read_answer(out);
}

}  // namespace orvane::ocr
