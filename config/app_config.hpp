// The application's own frame, fixed when the program is built: identity,
// windows, content security policy, update settings. Nothing changes it at run time.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace orvane::config {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
};

struct WindowConfig {
  std::string label;
  std::string page;  // application page the window opens
  std::string title;
  int width = 0, height = 0;  // initial inner size, logical pixels
  std::optional<std::pair<int, int>> min_size;
  bool resizable = true;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool focus_on_show = true;
  bool visible = false;  // every window starts hidden; the launch sequence shows it
};

// Directive name to its sources separated by single spaces, alphabetical.
using Policy = std::vector<std::pair<std::string, std::string>>;

struct UpdateConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;  // standard base64 of the two-line key text
  std::string windows_install_mode;
};

struct AppConfig {
  std::string product_name;
  std::string version_text;
  SemVer version;
  std::string identifier;
  std::string description;
  std::string authors;
  std::vector<WindowConfig> windows;  // "main", then "splash"
  Policy csp;                         // release policy
  Policy dev_csp;                     // only for a build served by the development server
  std::string frontend_dist;
  std::string dev_url;
  std::vector<std::string> icons;
  UpdateConfig updater;
};

// Host names (with a port when not 443) of the hosted backend and of the product's site, set by the
// build (ORVANE_BACKEND_URL, ORVANE_SITE_BASE); a build against the local backend also names the
// certificate its listeners present, which the web view then accepts for that host, and the CA that
// signed it, which the host's own requests (libcurl) trust for it. They live in one small unit
// (config/backend_settings.cpp), compiled once per program, so the build against the local backend
// shares everything else with the shipped one.
extern const char* const kBackendHost;
extern const char* const kSiteHost;
extern const char* const kBackendCert;
extern const char* const kBackendCa;
// The backend's publishable key (public; empty in a build without cloud), sent by the host's uploads.
extern const char* const kBackendPublishableKey;
// The origin the web files and the command channel are served under.
inline constexpr const char* kAppOrigin = "app://localhost";

Result<SemVer> parse_semver(std::string_view text);

// Builds the record; fails only if a compiled-in value does not parse.
Result<AppConfig> app_config();

const WindowConfig* find_window(const AppConfig& config, std::string_view label);

}  // namespace orvane::config
