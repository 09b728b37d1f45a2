// One running encoder: frames go to its standard input, one thread reads its
// whole error output so the user can be shown its last words.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "exports/encoder_args.hpp"
#include "base/result.hpp"

namespace orvane::exports {

class Encoder {
 public:
  // "ffmpeg spawn: " and the system's text when it cannot be started.
  static Result<Encoder> start(const std::filesystem::path& program, const Args& args);

  Encoder(Encoder&& other) noexcept;
  Encoder& operator=(Encoder&&) = delete;
  Encoder(const Encoder&) = delete;
  ~Encoder();  // kills and reaps a child still running

  pid_t pid() const { return pid_; }
  bool input_open() const { return in_ >= 0; }
  // Writes all the bytes; the system's error when the pipe breaks.
  std::error_code write(std::span<const std::uint8_t> bytes);
  void close_input();
  void kill();
  // The raw wait status; the process is reaped once.
  Result<int> wait();
  // Waits for the reader the first time; later calls give "".
  std::string take_stderr_tail();
  // Waits for the reader and drops its text.
  void join_reader();

 private:
  Encoder(pid_t pid, int in, std::future<std::optional<std::string>> err);

  pid_t pid_ = -1;
  bool reaped_ = false;
  int in_ = -1;
  std::future<std::optional<std::string>> err_;
};

}  // namespace orvane::exports
