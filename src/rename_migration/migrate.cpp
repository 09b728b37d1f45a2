/*
 * Moves a data folder from its former name to the current one, then gives the .brackwen files in
 * its projects folder the .orvane extension. migrate_app_dir supplies the real folders and prints
 * what migrate collected. The move happens only while the former folder exists and the current one
 * does not, so a later start finds nothing to do.
 */
#include "rename_migration/migrate.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "disk/paths.hpp"

namespace orvane::rename_migration {
namespace fs = std::filesystem;

namespace {

// One rename that never replaces what is already at `to`: an existing
// x.orvane beside x.brackwen keeps both files as they are.
bool rename_keep(const fs::path& from, const fs::path& to) {
  // The existence check and the rename are one kernel operation, so nothing can appear at the
  // target in between. On failure errno is left for the caller's message.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// The lead byte gives the number of continuation bytes: 0xc3 shifted right by 5 is 6, so one must
// follow. The closing zero is not a continuation byte, so a cut-off sequence fails without reading
// past the end.
bool valid_utf8(const char* s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    int n = *p < 0x80 ? 0 : (*p >> 5) == 0x6 ? 1 : (*p >> 4) == 0xe ? 2 : (*p >> 3) == 0x1e ? 3 : -1;
    if (n < 0) return false;
    ++p;
    for (int i = 0; i < n; ++i, ++p) {
      if ((*p & 0xc0) != 0x80) return false;
    }
  }
  return true;
}

// Looks only at direct entries of the folder. A missing folder ends it quietly, and a file that
// cannot be renamed keeps its old name.
void rename_production_files(const fs::path& projects) {
  std::error_code ec;
  fs::directory_iterator it(projects, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::path& p = it->path();
    // path::extension gives none for a name whose only dot is its first.
    if (p.extension() != ".brackwen") continue;
    fs::path target = p;
    target.replace_extension(".orvane");
    rename_keep(p, target);
  }
}

}  // namespace

void migrate(const fs::path& former, const fs::path& current, std::string& messages) {
  struct stat st;
  if (::stat(former.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // Anything already at the current path, even a plain file, leaves both places untouched and
  // gives no message.
  if (::stat(current.c_str(), &st) == 0) return;
  if (!rename_keep(former, current)) {
    messages += "could not move " + former.string() + ": " + std::strerror(errno) + "\n";
    return;
  }
  messages += "moved " + former.string() + " to " + current.string() + "\n";
  rename_production_files(current / "projects");
}

void migrate_app_dir() {
  const char* home = std::getenv("HOME");
  if (!home || !valid_utf8(home)) return;
  std::string messages;
  migrate(paths::former_data_root(), paths::data_root(), messages);
  if (!messages.empty()) {
    std::fputs(messages.c_str(), stderr);
    std::fflush(stderr);
  }
}

}  // namespace orvane::rename_migration
