// Helpers of the export tests: a private home, small executable scripts,
// frames, and reading a child's output.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "process/spawn.hpp"
#include "test_support.hpp"

namespace orvane::testing {

namespace fs = std::filesystem;

// HOME and XDG_DATA_HOME inside a temporary folder for the test's lifetime.
struct PrivateHome {
  TempDir dir;
  std::optional<std::string> old_home, old_data, old_bw;
  PrivateHome() {
    if (const char* h = getenv("HOME")) old_home = h;
    if (const char* d = getenv("XDG_DATA_HOME")) old_data = d;
    if (const char* b = getenv("BW_FFMPEG")) old_bw = b;
    setenv("HOME", dir.path.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path / ".local" / "share").c_str(), 1);
    unsetenv("BW_FFMPEG");
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~PrivateHome() {
    auto restore = [](const char* k, const std::optional<std::string>& v) {
      if (v)
        setenv(k, v->c_str(), 1);
      else
        unsetenv(k);
    };
    restore("HOME", old_home);
    restore("XDG_DATA_HOME", old_data);
    restore("BW_FFMPEG", old_bw);
  }
  const fs::path& path() const { return dir.path; }
};

inline fs::path write_script(const fs::path& where, const std::string& body) {
  {
    std::ofstream out(where);
    out << "#!/bin/sh\n" << body << "\n";
  }
  fs::permissions(where, fs::perms(0755), fs::perm_options::replace);
  return where;
}

// Straight-alpha RGBA: white bars on transparent black, like a credit line.
inline std::vector<std::uint8_t> credit_frame(std::uint32_t w, std::uint32_t h, std::uint32_t shift = 0) {
  std::vector<std::uint8_t> f(std::size_t{w} * h * 4, 0);
  for (std::uint32_t y = h / 3; y < h / 3 + h / 6 + 1 && y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      if (((x + shift) / 6) % 3 == 0) continue;
      auto* p = &f[(std::size_t{y} * w + x) * 4];
      p[0] = p[1] = p[2] = p[3] = 255;
    }
  }
  return f;
}

// Runs a program to its end and returns its standard output.
inline std::string capture(const fs::path& program, const std::vector<std::string>& args) {
  auto child = process::spawn(program, args, {process::Io::null, process::Io::pipe, process::Io::null});
  if (!child) return {};
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(child->out, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(child->out);
  (void)process::wait(child->pid);
  return out;
}

inline std::string probe(const fs::path& file, const std::string& entries) {
  return capture("/usr/bin/ffprobe", {"-v", "error", "-show_entries", entries, "-of", "compact", file.string()});
}

// True when this process has no child left, running or unreaped.
inline bool no_children() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

inline bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

inline std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace orvane::testing
