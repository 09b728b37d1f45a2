// A temporary home and data folder for the tests of the per-user stores.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "disk/paths.hpp"
#include "test_support.hpp"

namespace orvane {

// HOME and XDG_DATA_HOME belong to the whole process, so two of these must not overlap on
// different threads. dir is removed after the destructor's body, once the old environment is back.
struct TempHome {
  TempDir dir;
  // No value means the variable was unset, and the destructor then unsets it again.
  std::optional<std::string> old_home, old_data;

  TempHome() {
    if (const char* h = ::getenv("HOME")) old_home = h;
    if (const char* d = ::getenv("XDG_DATA_HOME")) old_data = d;
    ::setenv("HOME", dir.path.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir.path / "data").c_str(), 1);
  }
  ~TempHome() {
    old_home ? ::setenv("HOME", old_home->c_str(), 1) : ::unsetenv("HOME");
    old_data ? ::setenv("XDG_DATA_HOME", old_data->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  }
};

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so a child process can read the file
  // right away.
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string slurp_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace orvane
