/*
 * Pulls the sign-in values out of a request target by cutting its query at each "&" and each part
 * at its first "=".
 */
#include "oauth/params.hpp"

#include <glib.h>

#include "base/hex.hpp"

namespace orvane::oauth {
namespace {

std::string valid_utf8(const std::string& bytes) {
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

// Decodes to raw bytes and repairs the UTF-8 only at the end, since one character may span several
// escapes: "%C3%A9" gives two bytes that only together make "é".
std::string form_decode(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '+') {
      out += ' ';
    } else if (v[i] == '%' && i + 2 < v.size() && hex_digit(v[i + 1]) >= 0 && hex_digit(v[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(v[i + 1]) * 16 + hex_digit(v[i + 2]));
      i += 2;
    } else {
      out += v[i];
    }
  }
  return valid_utf8(out);
}

}  // namespace

Params parse_params(std::string_view target) {
  Params p;
  auto q = target.find('?');
  if (q == std::string_view::npos) return p;
  std::string_view rest = target.substr(q + 1);
  while (true) {
    auto amp = rest.find('&');
    std::string_view part = rest.substr(0, amp);
    // A part without "=" is skipped, while "code=" sets an empty value. A repeated code or state
    // overwrites the earlier one, unlike error.
    if (auto eq = part.find('='); eq != std::string_view::npos) {
      std::string_view key = part.substr(0, eq);
      std::string_view value = part.substr(eq + 1);
      if (key == "code")
        p.code = form_decode(value);
      else if (key == "state")
        p.state = form_decode(value);
      else if ((key == "error" || key == "error_description") && !p.error)
        p.error = form_decode(value);
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return p;
}

}  // namespace orvane::oauth
