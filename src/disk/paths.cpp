/*
 * Builds per-user paths from the environment, with defaults below the home folder. The paths are
 * only put together here: no folder is created or tested for existence. The environment is read
 * again on each call, so a path kept by a caller does not follow a later change.
 */
#include "disk/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace orvane::paths {
namespace fs = std::filesystem;

namespace {

fs::path env_dir(const char* name) {
  const char* v = std::getenv(name);
  // Relative values are invalid by the XDG rules and are ignored.
  if (v && *v == '/') return v;
  // An empty path stands for "not set"; callers test for it and use their default.
  return {};
}

fs::path xdg_data_home() {
  auto d = env_dir("XDG_DATA_HOME");
  return d.empty() ? home() / ".local" / "share" : d;
}

fs::path xdg_config_home() {
  auto d = env_dir("XDG_CONFIG_HOME");
  return d.empty() ? home() / ".config" : d;
}

}  // namespace

fs::path home() {
  if (auto h = env_dir("HOME"); !h.empty()) return h;
  // Reached when HOME is unset or relative; the user database is asked next, and the root folder
  // is the last resort.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

fs::path data_root() { return xdg_data_home() / "Orvane"; }
fs::path former_data_root() { return xdg_data_home() / "Brackwen"; }
fs::path projects_dir() { return data_root() / "projects"; }
fs::path revisions_dir() { return data_root() / "revisions"; }
fs::path revisions_dir(std::string_view project_id) { return revisions_dir() / std::string(project_id); }
fs::path styles_dir() { return data_root() / "styles"; }
fs::path assets_dir() { return data_root() / "assets"; }
fs::path cloud_dir() { return data_root() / "cloud"; }
fs::path proxies_dir() { return cloud_dir() / "proxies"; }
fs::path legal_file() { return data_root() / "legal.json"; }
fs::path ffmpeg_file() { return data_root() / "ffmpeg"; }
fs::path ffmpeg_pin_file() { return data_root() / "ffmpeg.pin"; }
fs::path contacts_dir() { return xdg_data_home() / "contacts"; }

fs::path desktop_dir() {
  // user-dirs.dirs lines look like: XDG_DESKTOP_DIR="$HOME/Desktop"
  std::ifstream in(xdg_config_home() / "user-dirs.dirs");
  std::string line;
  // If the file could not be opened, the loop ends at once and the default below applies.
  while (std::getline(in, line)) {
    constexpr std::string_view key = "XDG_DESKTOP_DIR=";
    if (!line.starts_with(key)) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // Appending an absolute path would replace the home folder, so the leading slash is dropped:
    // "$HOME/Desktop" leaves "/Desktop", which becomes "Desktop".
    if (v.starts_with("$HOME")) return home() / fs::path(v.substr(5)).relative_path();
    if (!v.empty() && v.front() == '/') return v;
  }
  return home() / "Desktop";
}

}  // namespace orvane::paths
