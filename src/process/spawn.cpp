/*
 * Starts programs with posix_spawn, collects their wait status and can hold them to a time limit.
 * spawn is the base: it connects the standard streams to pipes or /dev/null and returns the pid
 * with the parent's pipe ends. Its caller must close those ends and reap the pid with wait;
 * run_quiet and run_bounded build on spawn and do the reaping themselves.
 */
#include "process/spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace orvane::process {
namespace {

struct Pipe {
  int read = -1, write = -1;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(std::strerror(errno));
  return Pipe{fds[0], fds[1]};
}

}  // namespace

// Leaves -1 behind, so a second call does nothing and close_all can run over pipes that were never
// opened.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

Result<Child> spawn(const std::filesystem::path& program, const std::vector<std::string>& args, SpawnIo io,
                    const std::vector<std::string>* env) {
  Pipe in, out, err;
  auto close_all = [&] {
    for (int* fd : {&in.read, &in.write, &out.read, &out.write, &err.read, &err.write}) close_fd(*fd);
  };
  for (auto [want, pipe] : {std::pair{io.in, &in}, std::pair{io.out, &out}, std::pair{io.err, &err}}) {
    if (want != Io::pipe) continue;
    auto p = make_pipe();
    if (!p) {
      close_all();
      return fail(p.error());
    }
    *pipe = *p;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy that dup2 makes on 0, 1 or 2 has no close-on-exec flag, while the original pipe ends
  // keep theirs and vanish at exec.
  auto wire = [&](Io want, int pipe_end, int target, int null_flags) {
    if (want == Io::pipe)
      posix_spawn_file_actions_adddup2(&actions, pipe_end, target);
    else
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null", null_flags, 0);
  };
  wire(io.in, in.read, 0, O_RDONLY);
  wire(io.out, out.write, 1, O_WRONLY);
  wire(io.err, err.write, 2, O_WRONLY);

  // The child starts with default signal dispositions, whatever this process ignores.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  sigset_t none;
  // Without an empty mask the child would inherit the signals blocked in the calling thread.
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (io.own_group) {
    // Group 0 makes the child's own pid its group id, which is why run_bounded can signal the
    // group as -pid.
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);

  // argv points into these strings, so the vector must be complete before the first pointer is
  // taken; growing it later could move them.
  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  owned.push_back(program.string());
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (env) {
    for (const auto& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), env ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself, so the text comes from rc and not from errno.
  if (rc != 0) {
    close_all();
    return fail(std::strerror(rc));
  }
  // The parent must drop the child's ends: while it held err.write itself, reading err would never
  // reach end of file.
  close_fd(in.read);
  close_fd(out.write);
  close_fd(err.write);
  return Child{pid, in.write, out.read, err.read};
}

Result<int> wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // A signal handled during the wait is not a failure; the call is simply repeated.
    if (errno != EINTR) return fail(std::strerror(errno));
  }
  return status;
}

Result<int> run_quiet(const std::filesystem::path& program, const std::vector<std::string>& args) {
  auto child = spawn(program, args, {});
  if (!child) return fail(child.error());
  return wait(child->pid);
}

// A child killed by a signal has no exit code and counts as failed, just like one that exits with
// 3.
bool exited_ok(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

Result<Bounded> run_bounded(const std::filesystem::path& program, const std::vector<std::string>& args,
                            std::chrono::milliseconds limit) {
  constexpr std::size_t kMaxErr = 64 * 1024;
  auto child = spawn(program, args, {Io::null, Io::null, Io::pipe, true});
  if (!child) return fail(child.error());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  Bounded out;
  char buf[4096];
  while (child->err >= 0) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // The remaining time is cut to whole milliseconds, so less than 1 ms left already counts as
    // expired.
    if (left <= 0) {
      out.timed_out = true;
      break;
    }
    pollfd fd{child->err, POLLIN, 0};
    // One poll lasts at most 500 ms: with 1200 ms left and a silent child the turns take about
    // 500, 500 and 200.
    int n = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 500)));
    if (n < 0 && errno != EINTR) break;
    // A poll that timed out or was interrupted goes round again, which checks the deadline anew.
    if (n <= 0) continue;
    ssize_t r = ::read(child->err, buf, sizeof buf);
    if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) break;
    // Bytes past the cap are still read and then dropped, because a full pipe would block the
    // child.
    if (r > 0 && out.err.size() < kMaxErr)
      out.err.append(buf, std::min<std::size_t>(static_cast<std::size_t>(r), kMaxErr - out.err.size()));
  }
  close_fd(child->err);
  // The error stream can close before the child ends: wait out the rest of the time.
  int status = 0;
  // waitpid takes no timeout, so the child is checked every 20 ms until it ends or the deadline
  // passes.
  while (!out.timed_out) {
    pid_t done = ::waitpid(child->pid, &status, WNOHANG);
    if (done == child->pid) break;
    if (done < 0 && errno != EINTR) return fail(std::strerror(errno));
    if (std::chrono::steady_clock::now() >= deadline)
      out.timed_out = true;
    else
      ::usleep(20000);
  }
  ::kill(-child->pid, SIGKILL);
  // Only a timed-out child is still unreaped here; the loop above has collected the status of one
  // that ended in time.
  if (out.timed_out) {
    auto w = wait(child->pid);
    if (!w) return fail(w.error());
    status = *w;
  }
  out.status = status;
  return out;
}

}  // namespace orvane::process
