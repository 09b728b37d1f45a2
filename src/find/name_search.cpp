/*
 * Walks folders breadth first from a root and collects the paths whose last component equals the
 * name. Reaching a limit is no error: the matches found so far are returned.
 */
#include "find/name_search.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <deque>

namespace orvane::find {

std::vector<std::string> find_by_name(const std::filesystem::path& root, const std::string& name,
                                      const SearchLimits& limits) {
  std::vector<std::string> found;
  const auto deadline = std::chrono::steady_clock::now() + limits.time;
  std::size_t seen = 0;
  // Each entry pairs a folder with its depth, the root being 0. Folders at the depth limit are
  // still read, but their subfolders are not queued.
  std::deque<std::pair<std::string, int>> queue{{root.string(), 0}};
  while (!queue.empty() && found.size() < limits.results) {
    auto [dir, depth] = std::move(queue.front());
    queue.pop_front();
    DIR* d = ::opendir(dir.c_str());
    if (!d) continue;
    const std::string prefix = dir.ends_with('/') ? dir : dir + "/";
    while (const dirent* e = ::readdir(d)) {
      // The count includes "." and "..", and both limits span the whole walk, not one folder.
      if (++seen > limits.entries || std::chrono::steady_clock::now() > deadline) {
        ::closedir(d);
        return found;
      }
      std::string_view entry = e->d_name;
      if (entry == "." || entry == "..") continue;
      std::string full = prefix + e->d_name;
      unsigned char type = e->d_type;
      // Some file systems do not report a type, so lstat supplies it without following a link.
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
      if (entry == name) {
        // Folders and links match too. The path is copied because it may be moved into the queue
        // below.
        found.push_back(full);
        if (found.size() >= limits.results) break;
      }
      // Links are not followed, so a loop of links cannot trap the walk.
      if (type == DT_DIR && entry.front() != '.' && depth < limits.depth)
        queue.emplace_back(std::move(full), depth + 1);
    }
    ::closedir(d);
  }
  return found;
}

}  // namespace orvane::find
