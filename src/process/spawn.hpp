// Child processes started from an argument vector, never through a shell.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/result.hpp"

namespace orvane::process {

enum class Io { null, pipe };

struct SpawnIo {
  Io in = Io::null, out = Io::null, err = Io::null;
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

void close_fd(int& fd);

}  // namespace orvane::process
