// Listings run on the main thread after every autosave, so what was read from
// a file is kept until the file changes: a file is taken as unchanged while its
// inode, size and modification time stay the same. The atomic write always
// makes a new inode, so a store's own writes are never missed.
#pragma once
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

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

template <class Meta>
struct Listed {
  std::filesystem::path file;
  Meta meta;
};

// The regular files of `dir` with extension `ext` (exactly) that `read` makes
// sense of, in directory order. Files the cache does not know are read several
// at a time: a first listing of many large files is bound by parsing.
template <class Meta, class Read>
std::vector<Listed<Meta>> list_folder(ListingCache<Meta>& cache, const std::filesystem::path& dir, std::string_view ext,
                                      Read read, std::error_code& ec) {
  struct Slot {
    std::filesystem::path file;
    FileStamp stamp;
    bool known = false;
    std::optional<Meta> meta;
  };
  std::vector<Slot> slots;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return {};
  auto known = cache.take(dir);
  for (std::error_code step; it != std::filesystem::directory_iterator(); it.increment(step)) {
    if (step) break;
    const auto& file = it->path();
    if (file.extension() != ext) continue;
    auto st = stamp_of(file);
    if (!st) continue;
    Slot slot{file, *st, false, std::nullopt};
    if (auto hit = known.find(file.filename().string()); hit != known.end() && hit->second.first == *st) {
      slot.known = true;
      slot.meta = hit->second.second;
    }
    slots.push_back(std::move(slot));
  }

  std::vector<std::size_t> todo;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (!slots[i].known) todo.push_back(i);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < todo.size();) slots[todo[k]].meta = read(slots[todo[k]].file);
  };
  std::size_t threads = std::min<std::size_t>({8, std::max(1u, std::thread::hardware_concurrency()), todo.size() / 4});
  {
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
  }

  typename ListingCache<Meta>::Entries seen;
  std::vector<Listed<Meta>> out;
  for (auto& s : slots) {
    seen[s.file.filename().string()] = {s.stamp, s.meta};
    if (s.meta) out.push_back({std::move(s.file), std::move(*s.meta)});
  }
  cache.store(dir, std::move(seen));
  return out;
}

}  // namespace orvane::fsutil
