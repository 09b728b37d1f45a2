// The web user interface compiled into the program as brotli-compressed files,
// and the rules by which a requested address is answered from it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.hpp"

namespace orvane::web {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/…"
  std::span<const std::uint8_t> compressed;
};

struct PageHashes {
  std::string_view page;
  std::span<const std::string_view> hashes;
};

struct EmbeddedWebFiles {
  std::span<const EmbeddedFile> files;  // sorted by path
  std::span<const std::string_view> script_hashes;
  std::span<const PageHashes> page_hashes;
};

// The table generated from the web build (linked from the generated library).
const EmbeddedWebFiles& embedded_web_files();

inline constexpr std::string_view kScriptNoncePlaceholder = "__ORVANE_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__ORVANE_STYLE_NONCE__";

std::optional<std::span<const std::uint8_t>> lookup(const EmbeddedWebFiles& table, std::string_view key);
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> compressed);
// The table's script hashes followed by the page's own.
std::vector<std::string> page_hashes(const EmbeddedWebFiles& table, std::string_view page);

struct WebResponse {
  int status = 200;
  std::vector<std::uint8_t> body;
  std::string content_type;
  std::optional<std::string> csp;  // pages only
};

using NonceSource = std::function<std::uint64_t()>;
std::uint64_t random_nonce();

// %XX escapes decoded as bytes; anything else kept as it is.
std::string percent_decode(std::string_view s);

// The key a request address resolves to before fallbacks ("/index.html" for the root).
std::string request_key(std::string_view uri);
std::string content_type(std::string_view path, std::span<const std::uint8_t> bytes);
std::string policy_text(const config::Policy& policy);

WebResponse serve(std::string_view uri, const EmbeddedWebFiles& table, const config::Policy& policy,
                  const NonceSource& nonce = random_nonce);

}  // namespace orvane::web
