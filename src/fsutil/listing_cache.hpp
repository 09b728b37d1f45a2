// Listings run on the main thread after every autosave, so what was read from
// a file is kept until the file changes: a file is taken as unchanged while its
// inode, size and modification time stay the same. The atomic write always
// makes a new inode, so a store's own writes are never missed.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace orvane::fsutil {

struct FileStamp {
  std::uint64_t dev = 0, ino = 0, size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

inline std::optional<FileStamp> stamp_of(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Per folder, per file name: the stamp and what was read (nullopt: the file
// could not be used, which is remembered too so it is not parsed again).
template <class Meta>
class ListingCache {
 public:
  using Entries = std::unordered_map<std::string, std::pair<FileStamp, std::optional<Meta>>>;

  // The folder's entries, handed out to be replaced by `store` after a listing.
  Entries take(const std::filesystem::path& folder) {
    std::lock_guard lock(mu_);
    auto it = folders_.find(folder.string());
    if (it == folders_.end()) return {};
    Entries e = std::move(it->second);
    folders_.erase(it);
    return e;
  }

  void store(const std::filesystem::path& folder, Entries entries) {
    std::lock_guard lock(mu_);
    folders_[folder.string()] = std::move(entries);
  }

  void put(const std::filesystem::path& file, FileStamp stamp, Meta meta) {
    std::lock_guard lock(mu_);
    folders_[file.parent_path().string()][file.filename().string()] = {stamp, std::move(meta)};
  }

  void forget(const std::filesystem::path& folder) {
    std::lock_guard lock(mu_);
    folders_.erase(folder.string());
  }

 private:
  std::mutex mu_;
  std::map<std::string, Entries> folders_;
};

}  // namespace orvane::fsutil
