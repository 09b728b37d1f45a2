// Finding files by exact name in the user's home folder: a bounded walk that
// skips hidden folders and never follows links, standing in for the system's
// file index.
#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::find {

struct SearchLimits {
  int depth = 12;                        // folders below the root
  std::size_t entries = 400000;          // directory entries looked at
  std::chrono::milliseconds time{4000};  // wall time of the whole walk
  std::size_t results = 40;
};

// Nearest folders first; unreadable folders are passed over.
std::vector<std::string> find_by_name(const std::filesystem::path& root, const std::string& name,
                                      const SearchLimits& limits);

}  // namespace orvane::find
