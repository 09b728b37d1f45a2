/*
 * Turns an app URL into a response built from embedded files held as Brotli data. serve maps the
 * URL to a key, tries a short list of paths through lookup and decompress, and picks a content
 * type from the name and the bytes. For an HTML page it also swaps nonce placeholders for fresh
 * values and writes the same values into a copy of the content security policy, so body and policy
 * text belong together. Nothing is kept between requests; the table and the configured policy are
 * only read.
 */
#include "host/web_files.hpp"

#include <brotli/decode.h>
#include <sys/random.h>

#include <algorithm>
#include <cstring>

#include "base/hex.hpp"

namespace orvane::web {
namespace {

// Invalid UTF-8 sequences become U+FFFD, as a lossy conversion does.
std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    // The lead byte's high bits give the length; a stray continuation byte gives 0. The test below
    // also refuses a sequence cut off by the end of the text, before its bytes are read.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
    if (ok && len > 1) {
      std::uint32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
      // Refuses overlong forms, surrogates and values above U+10FFFF. The bytes C0 AF decode to
      // 0x2F, which needs only one byte, so they are not accepted as a slash.
      ok = !(len == 2 && cp < 0x80) && !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
           !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      // Skips one byte only, so valid text after a broken lead byte survives: E2 followed by "A"
      // gives U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

// Only s is lowered, so the suffix must be passed in lower case.
bool ends_with_ci(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), s.end() - static_cast<long>(suffix.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string extension_type(std::string_view path) {
  auto dot = path.rfind('.');
  std::string ext = dot == std::string_view::npos ? "" : std::string(path.substr(dot + 1));
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::pair<const char*, const char*> kTypes[] = {
      {"html", "text/html"},        {"htm", "text/html"},     {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"svg", "image/svg+xml"}, {"json", "application/json"}, {"png", "image/png"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},   {"gif", "image/gif"},         {"webp", "image/webp"},
      {"woff", "font/woff"},        {"woff2", "font/woff2"},  {"ttf", "font/ttf"},          {"otf", "font/otf"},
      {"wasm", "application/wasm"}, {"txt", "text/plain"},    {"ico", "image/x-icon"},
  };
  for (auto [e, t] : kTypes) {
    if (ext == e) return t;
  }
  // Unknown and missing extensions count as HTML, which suits a path such as "/about" that is
  // answered by "/about.html".
  return "text/html";
}

std::optional<std::string> signature_type(std::span<const std::uint8_t> b) {
  auto starts = [&](std::string_view sig) {
    return b.size() >= sig.size() && std::memcmp(b.data(), sig.data(), sig.size()) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("wOFF") || starts("wOF2")) return "application/font-woff";
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (b.size() >= 12 && starts("RIFF") && std::memcmp(b.data() + 8, "WEBP", 4) == 0) return "image/webp";
  // The length is given because the signature starts with a zero byte; built from the bare
  // literal, the view would be empty and match everything.
  if (starts(std::string_view("\0asm", 4))) return "application/wasm";
  return std::nullopt;
}

// Each occurrence gets its own nonce, recorded in page order for extend_directive. The search
// resumes after the placeholder in the source text, so inserted digits are not scanned again. The
// placeholder must not be empty, or pos would stand still.
std::string fill_nonces(std::string& text, std::string_view placeholder, std::vector<std::string>& nonces,
                        const NonceSource& nonce) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    auto hit = text.find(placeholder, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    nonces.push_back(std::to_string(nonce()));
    out.append(nonces.back());
    pos = hit + placeholder.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

void extend_directive(config::Policy& policy, std::string_view directive, const std::vector<std::string>& nonces,
                      const std::vector<std::string>& hashes) {
  // With nothing to add, the directive stays as configured. This matters because a nonce or hash
  // makes browsers ignore 'unsafe-inline' in the same directive.
  if (nonces.empty() && hashes.empty()) return;
  auto it = std::find_if(policy.begin(), policy.end(), [&](auto& d) { return d.first == directive; });
  if (it == policy.end()) {
    policy.emplace_back(std::string(directive), "");
    it = policy.end() - 1;
  }
  std::string& sources = it->second;
  auto has = [&](std::string_view src) {
    std::size_t pos = 0;
    while (pos <= sources.size()) {
      auto next = sources.find(' ', pos);
      if (next == std::string::npos) next = sources.size();
      if (std::string_view(sources).substr(pos, next - pos) == src) return true;
      pos = next + 1;
    }
    return false;
  };
  auto add = [&](const std::string& src) {
    if (!sources.empty()) sources += ' ';
    sources += src;
  };
  // A directive created above no longer falls back to default-src, so without 'self' the page's
  // own files would be blocked. has compares whole space-separated words, which avoids adding it
  // twice.
  if (!has("'self'")) add("'self'");
  for (const auto& n : nonces) add("'nonce-" + n + "'");
  for (const auto& h : hashes) add(h);
}

}  // namespace

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A "%" without two hex digits after it is kept as it is: "%41" gives "A", while "%4" and
    // "%zz" pass through unchanged.
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// The binary search needs table.files sorted by path in byte order; in an unsorted table, files
// that exist would not be found.
std::optional<std::span<const std::uint8_t>> lookup(const EmbeddedWebFiles& table, std::string_view key) {
  auto it = std::lower_bound(table.files.begin(), table.files.end(), key,
                             [](const EmbeddedFile& f, std::string_view k) { return f.path < k; });
  if (it == table.files.end() || it->path != key) return std::nullopt;
  return it->compressed;
}

std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> compressed) {
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(compressed.size());
  const std::uint8_t* next_in = compressed.data();
  std::size_t avail_in = compressed.size();
  std::uint8_t block[4096];
  BrotliDecoderResult r;
  do {
    std::uint8_t* next_out = block;
    std::size_t avail_out = sizeof block;
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.insert(out.end(), block, next_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  // Freed on every outcome before the result is judged. Truncated input ends the loop asking for
  // more input, which is not success, so partial output is never returned.
  BrotliDecoderDestroyInstance(st);
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

// Joins the hashes shared by all pages with those of this page. The page must be the path as
// stored in the table, with its leading slash.
std::vector<std::string> page_hashes(const EmbeddedWebFiles& table, std::string_view page) {
  std::vector<std::string> out(table.script_hashes.begin(), table.script_hashes.end());
  for (const auto& p : table.page_hashes) {
    if (p.page == page) out.insert(out.end(), p.hashes.begin(), p.hashes.end());
  }
  return out;
}

std::uint64_t random_nonce() {
  std::uint64_t n = 0;
  // getrandom can be interrupted and return -1; the loop repeats until all eight bytes are filled.
  while (::getrandom(&n, sizeof n, 0) != sizeof n) {
  }
  return n;
}

std::string request_key(std::string_view uri) {
  // The query and fragment are cut before decoding, so an encoded "%3F" stays part of the path.
  // When neither mark is present both finds give npos and the whole text is kept.
  uri = uri.substr(0, std::min(uri.find('?'), uri.find('#')));
  std::string_view prefix = config::kAppOrigin;
  std::string_view path = uri.starts_with(prefix) ? uri.substr(prefix.size()) : std::string_view{};
  // With the origin removed, "/docs/" becomes "/docs" and "/" becomes empty, which leads to
  // "/index.html". A URL of another origin also ends up there.
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = utf8_lossy(percent_decode(path));
  if (decoded.empty()) return "/index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return "/" + decoded;
}

std::string content_type(std::string_view path, std::span<const std::uint8_t> bytes) {
  // SVG is text without a signature in the table, so its name is tested first. After that the
  // bytes outrank the extension: a PNG named "a.jpg" is sent as image/png.
  if (ends_with_ci(path, ".svg")) return "image/svg+xml";
  if (auto t = signature_type(bytes)) return *t;
  return extension_type(path);
}

std::string policy_text(const config::Policy& policy) {
  std::string out;
  for (const auto& [name, sources] : policy) {
    if (!out.empty()) out += "; ";
    out += name;
    if (!sources.empty()) out += " " + sources;
  }
  return out;
}

WebResponse serve(std::string_view uri, const EmbeddedWebFiles& table, const config::Policy& policy,
                  const NonceSource& nonce) {
  const std::string key = request_key(uri);
  // For "/docs" this tries "/docs", "/docs.html", "/docs/index.html" and then "/index.html". A
  // file that is found but fails to decompress is passed over like a missing one.
  const std::string candidates[] = {key, key + ".html", key + "/index.html", "/index.html"};
  for (const auto& candidate : candidates) {
    auto compressed = lookup(table, candidate);
    if (!compressed) continue;
    auto bytes = decompress(*compressed);
    if (!bytes) continue;
    WebResponse r;
    r.content_type = content_type(key, *bytes);
    if (candidate.ends_with(".html")) {
      std::string text = utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      std::vector<std::string> script_nonces, style_nonces;
      text = fill_nonces(text, kScriptNoncePlaceholder, script_nonces, nonce);
      text = fill_nonces(text, kStyleNoncePlaceholder, style_nonces, nonce);
      // The copy keeps one response's nonces out of the next. Hashes are looked up by candidate,
      // not key, because the candidate names the page that is really sent.
      config::Policy completed = policy;
      extend_directive(completed, "script-src", script_nonces, page_hashes(table, candidate));
      extend_directive(completed, "style-src", style_nonces, {});
      r.csp = policy_text(completed);
      r.body.assign(text.begin(), text.end());
    } else {
      r.body = std::move(*bytes);
    }
    return r;
  }
  WebResponse missing;
  missing.status = 500;
  missing.content_type = "text/plain";
  std::string text = "no embedded file answers " + key;
  missing.body.assign(text.begin(), text.end());
  return missing;
}

}  // namespace orvane::web
