/*
 * Fills the application's fixed record from literals and from the host names the build links in.
 * app_config is the entry point: it parses the version text and checks the development URL as it
 * goes, so a literal that does not parse comes back as an error instead of a half-filled record.
 * The development policy is derived from the release one, so most directives are written once.
 * find_window then searches the finished record.
 */
#include "config/app_config.hpp"

#include <fmt/format.h>

#include <charconv>

namespace orvane::config {
namespace {

// The backend stands twice in connect-src because an https source does not admit a wss connection;
// the web sockets need an entry of their own.
Policy release_policy() {
  const std::string backend = fmt::format("https://{}", kBackendHost);
  const std::string backend_ws = fmt::format("wss://{}", kBackendHost);
  const std::string site = fmt::format("https://{}", kSiteHost);
  return {
      {"base-uri", "'self'"},
      {"connect-src", fmt::format("'self' {} data: blob: {} {} {}", kAppOrigin, backend, backend_ws, site)},
      {"default-src", "'self'"},
      {"font-src", "'self' data: blob:"},
      {"form-action", "'none'"},
      {"frame-src", "'none'"},
      {"img-src", fmt::format("'self' data: blob: {}", backend)},
      {"media-src", "'self' data: blob:"},
      {"object-src", "'none'"},
      {"script-src", "'self' 'wasm-unsafe-eval'"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"worker-src", "'self' blob:"},
  };
}

Policy development_policy() {
  Policy p = release_policy();
  // Matches directives by name and edits them in place. If one of these two were renamed in
  // release_policy, its branch would silently stop applying.
  for (auto& [name, sources] : p) {
    if (name == "connect-src") {
      // Appended, so the release sources stay; the leading space keeps them apart from the first
      // new one.
      sources += " ws://localhost:1420 http://localhost:1420 http://localhost:5174 http://localhost:5175";
    } else if (name == "script-src") {
      // Replaced whole, so a later change to the release script-src must be repeated here.
      sources = "'self' 'unsafe-inline' 'wasm-unsafe-eval'";
    }
  }
  return p;
}

std::vector<WindowConfig> windows() {
  WindowConfig main{.label = "main",
                    .page = "index.html",
                    .title = "Orvane",
                    .width = 1200,
                    .height = 730,
                    .min_size = std::pair{1000, 640},
                    .resizable = true,
                    .decorations = true,
                    .shadow = true,
                    .transparent = false,
                    .always_on_top = false,
                    .skip_taskbar = false,
                    .focus_on_show = true,
                    .visible = false};
  // Resizing is off, so there is no minimum size to set.
  WindowConfig splash{.label = "splash",
                      .page = "splash.html",
                      .title = "Orvane",
                      .width = 600,
                      .height = 405,
                      .min_size = std::nullopt,
                      .resizable = false,
                      .decorations = false,
                      .shadow = false,
                      .transparent = true,
                      .always_on_top = true,
                      .skip_taskbar = true,
                      .focus_on_show = false,
                      .visible = false};
  return {main, splash};
}

// Two lines: a comment ending in the key id, then the Ed25519 public key.
constexpr const char* kUpdatePubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG9ydmFuZSB1cGRhdGUga2V5IGlkIDIwN0M0MEE5NkE4NEQ2RjYKUldRZ2ZFQ3Bhb1RXOXB5RjJTeFlMOERCbDRCM2"
    "1yNlNjb1g4OWhyWWJQTEl6RzYxc3gzU0dwYUMK";

Status check_url(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0 || url.size() == scheme_end + 3) {
    return fail(fmt::format("invalid URL: {}", url));
  }
  return {};
}

}  // namespace

// Takes exactly three decimal parts: "0.1.4" gives 0, 1 and 4. from_chars on an unsigned type
// accepts no sign or leading space and reports overflow as an error, so those texts fail as well.
Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    auto [next, ec] = std::from_chars(p, end, *parts[i]);
    // This must come before *p is read below: success proves that at least one digit stands at p.
    // It also catches "1.2.", where the third part is empty.
    if (ec != std::errc{} || next == p) return fail(fmt::format("invalid version: {}", text));
    // No leading zeros in a version part.
    if (*p == '0' && next - p > 1) return fail(fmt::format("invalid version: {}", text));
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') return fail(fmt::format("invalid version: {}", text));
      ++p;
    }
  }
  // Anything after the third part is refused, such as the "-rc" of "1.2.3-rc".
  if (p != end) return fail(fmt::format("invalid version: {}", text));
  return v;
}

Result<AppConfig> app_config() {
  AppConfig c;
  c.product_name = "Orvane";
  c.version_text = "0.1.4";
  auto v = parse_semver(c.version_text);
  if (!v) return fail(v.error());
  c.version = *v;
  c.identifier = "app.orvane.app";
  c.description = "Orvane \u2014 build and deliver end-credit rolls";
  c.authors = "you";
  c.windows = windows();
  c.csp = release_policy();
  c.dev_csp = development_policy();
  c.frontend_dist = "../dist";
  c.dev_url = "http://localhost:1420/";
  if (auto ok = check_url(c.dev_url); !ok) return fail(ok.error());
  c.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
  c.updater.endpoints = {fmt::format("https://{}/desktop/latest.json", kSiteHost)};
  c.updater.pubkey = kUpdatePubkey;
  c.updater.windows_install_mode = "passive";
  return c;
}

// The pointer leads into config.windows, so it lasts only while that record lives and its window
// list is unchanged. An unknown label gives null.
const WindowConfig* find_window(const AppConfig& config, std::string_view label) {
  for (const auto& w : config.windows) {
    if (w.label == label) return &w;
  }
  return nullptr;
}

}  // namespace orvane::config
