/*
 * Settles where the logo library lives and downloads single files from it. library_base works out
 * the address, and library_path decides whether a requested address lies under it and has an
 * accepted shape. fetch_library_file runs that check before net::fetch is called, so a refused
 * address causes no request.
 */
#include "logos/library.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "config/app_config.hpp"
#include "net/fetch.hpp"

namespace orvane::logos {
namespace {

constexpr std::size_t kFileLimit = 16u << 20;

bool loopback(std::string_view url) {
  return url.starts_with("http://127.0.0.1:") || url.starts_with("http://127.0.0.1/");
}

bool lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool folder_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

bool library_file(std::string_view rest) {
  auto slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  for (char c : rest.substr(0, slash)) {
    if (!folder_char(c)) return false;
  }
  auto name = rest.substr(slash + 1);
  // Sixteen characters are twelve hex digits plus ".png": "brand/0123456789ab.png" passes, while a
  // query string or a deeper folder fails.
  if (name.size() != 16 || !name.ends_with(".png")) return false;
  for (char c : name.substr(0, 12)) {
    if (!lower_hex(c)) return false;
  }
  return true;
}

}  // namespace

std::string library_base() {
  std::string base = fmt::format("https://{}/storage/v1/object/public/logo-library/", config::kBackendHost);
  if (const char* set = std::getenv(kLibraryVariable); set && *set) base = set;
  // library_path compares by prefix, so without the final slash a base ending in "logos" would
  // also match a sibling folder "logos-old".
  if (!base.ends_with('/')) base += '/';
  if (!(base.starts_with("https://") || loopback(base))) return {};
  return base;
}

Result<std::string> library_path(std::string_view base, std::string_view url) {
  if (base.empty() || !url.starts_with(base)) return fail("logo library: the address is outside the library");
  auto rest = url.substr(base.size());
  if (rest != "manifest.json" && !library_file(rest)) return fail("logo library: the address is outside the library");
  return std::string(rest);
}

Result<std::vector<std::uint8_t>> fetch_library_file(const std::string& base, const std::string& url) {
  auto path = library_path(base, url);
  if (!path) return fail(path.error());
  std::vector<std::uint8_t> bytes;
  net::Sink sink{{}, [&](std::string_view piece) {
                   bytes.insert(bytes.end(), piece.begin(), piece.end());
                   // The size is tested after each piece is added, so exactly 16 MiB passes and
                   // one byte more stops the transfer.
                   return bytes.size() <= kFileLimit;
                 }};
  net::FetchOptions options{{loopback(base)}, 15, 60, nullptr};
  auto got = net::fetch(url, options, sink);
  if (got.outcome != net::Outcome::ok) return fail(kNotDownloaded);
  return bytes;
}

}  // namespace orvane::logos
