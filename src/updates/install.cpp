#include "updates/install.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace orvane::updates {
namespace fs = std::filesystem;

std::optional<fs::path> install_folder(const fs::path& executable) {
  for (fs::path p = executable; !p.empty(); p = p.parent_path()) {
    if (p.extension() == ".app" && p.filename() != ".app") return p;
    if (p == p.parent_path()) break;
  }
  return std::nullopt;
}

fs::path staging_folder(const fs::path& install) {
  return install.parent_path() / ("." + install.filename().string() + ".update-" + std::to_string(::getpid()));
}

fs::path program_in(const fs::path& install) { return install / "bin" / "orvane"; }

Status swap_into_place(const fs::path& staged, const fs::path& install) {
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, install.c_str(), RENAME_EXCHANGE) != 0) {
    return fail(std::string("install update: ") + std::strerror(errno));
  }
  // The old install is out of use now; a leftover is harmless, so a failure here is not one of the install.
  std::error_code ec;
  fs::remove_all(staged, ec);
  return {};
}

}  // namespace orvane::updates
