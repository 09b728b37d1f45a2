// Child processes started from an argument vector, never through a shell.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace orvane::process {

enum class Io { null, pipe };

struct SpawnIo {
  Io in = Io::null, out = Io::null, err = Io::null;
  // A process group of its own, so the child and whatever it starts can be stopped together.
  bool own_group = false;
};

// The parent's ends of the pipes asked for (-1 otherwise); all close-on-exec.
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;
};

// The error text is the system's description of why it could not start. With
// `env` the child gets exactly those NAME=VALUE entries, else this process's.
Result<Child> spawn(const std::filesystem::path& program, const std::vector<std::string>& args, SpawnIo io,
                    const std::vector<std::string>* env = nullptr);

// Waits for the child; the result is its raw wait status.
Result<int> wait(pid_t pid);

// Runs to the end with every stream discarded; the raw wait status.
Result<int> run_quiet(const std::filesystem::path& program, const std::vector<std::string>& args);

bool exited_ok(int status);

struct Bounded {
  int status = 0;
  bool timed_out = false;
  std::string err;  // the child's error output, at most 64 KiB of it
};

// Runs in a process group of its own with standard error captured; past
// `limit` the whole group is killed. The group is also cleared when the child
// ends, so nothing it started stays behind.
Result<Bounded> run_bounded(const std::filesystem::path& program, const std::vector<std::string>& args,
                            std::chrono::milliseconds limit);

void close_fd(int& fd);

}  // namespace orvane::process
