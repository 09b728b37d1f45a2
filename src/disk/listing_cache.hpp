// Listings run on the main thread after every autosave, so what was read from
// a file is kept until the file changes: a file is taken as unchanged while its
// inode, size and modification time stay the same. The atomic write always
// makes a new inode, so a store's own writes are never missed. The clock that
// stamps files moves in ticks of milliseconds, so a file read less than a
// second after it was written is read again next time: a second write within
// the same tick would keep its stamp.
#pragma once
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace orvane::fsutil {

// The change time too: a file whose permissions changed (and so may read now) is read again.
struct FileStamp {
  std::uint64_t dev = 0, ino = 0, size = 0;
  std::int64_t mtime_ns = 0, ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

inline std::optional<FileStamp> stamp_of(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

// Wall-clock nanoseconds, the clock file stamps are taken from.
inline std::int64_t wall_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// `read_ns` of what a store wrote itself: the bytes are known, whenever they were written.
inline constexpr std::int64_t kOwnWrite = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kRacyNs = 1'000'000'000;

// What was read from one file (nullopt: the file could not be used, which is
// remembered too so it is not parsed again), its stamp and when it was read.
template <class Meta>
struct Known {
  FileStamp stamp;
  std::int64_t read_ns = 0;
  std::optional<Meta> meta;

  // Read well after the file was last changed, so the stamp tells any later change.
  bool settled() const { return read_ns == kOwnWrite || std::max(stamp.mtime_ns, stamp.ctime_ns) <= read_ns - kRacyNs; }
  // Whether what was read still stands for the file, now stamped `now`.
  bool holds_for(const FileStamp& now) const { return stamp == now && settled(); }
};

// Per folder, per file name: what was read.
template <class Meta>
class ListingCache {
 public:
  using Entries = std::unordered_map<std::string, Known<Meta>>;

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
    folders_[file.parent_path().string()][file.filename().string()] = {stamp, kOwnWrite, std::move(meta)};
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
    Known<Meta> read;
    bool known = false;
  };
  std::vector<Slot> slots;
  // Taken before any stamp, so a write racing the reads counts as racy.
  const std::int64_t read_ns = wall_ns();
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return {};
  auto known = cache.take(dir);
  for (std::error_code step; it != std::filesystem::directory_iterator(); it.increment(step)) {
    if (step) break;
    const auto& file = it->path();
    if (file.extension() != ext) continue;
    auto st = stamp_of(file);
    if (!st) continue;
    Slot slot{file, {*st, read_ns, std::nullopt}, false};
    if (auto hit = known.find(file.filename().string()); hit != known.end() && hit->second.holds_for(*st)) {
      slot.known = true;
      slot.read = std::move(hit->second);
    }
    slots.push_back(std::move(slot));
  }

  std::vector<std::size_t> todo;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (!slots[i].known) todo.push_back(i);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < todo.size();) slots[todo[k]].read.meta = read(slots[todo[k]].file);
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
    if (s.read.meta) out.push_back({s.file, *s.read.meta});
    seen[s.file.filename().string()] = std::move(s.read);
  }
  cache.store(dir, std::move(seen));
  return out;
}

}  // namespace orvane::fsutil
