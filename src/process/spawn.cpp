#include "process/spawn.hpp"

#include <fcntl.h>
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
  auto wire = [&](Io want, int pipe_end, int target, int null_flags) {
    if (want == Io::pipe) posix_spawn_file_actions_adddup2(&actions, pipe_end, target);
    else posix_spawn_file_actions_addopen(&actions, target, "/dev/null", null_flags, 0);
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
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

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
  if (rc != 0) {
    close_all();
    return fail(std::strerror(rc));
  }
  close_fd(in.read);
  close_fd(out.write);
  close_fd(err.write);
  return Child{pid, in.write, out.read, err.read};
}

Result<int> wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(std::strerror(errno));
  }
  return status;
}

Result<int> run_quiet(const std::filesystem::path& program, const std::vector<std::string>& args) {
  auto child = spawn(program, args, {});
  if (!child) return fail(child.error());
  return wait(child->pid);
}

bool exited_ok(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}  // namespace orvane::process
