/*
 * Checks the web files built into the program and how addresses in the app scheme are answered
 * from them. An address becomes a table key, the key picks a compressed entry, and the reply
 * carries its content, a type and, for pages, a content policy. Expected bodies are read from the
 * same table, so the tests survive a rebuild that changes the hashed file names. The nonce source
 * is a parameter of serve, which lets a test fix the numbers it draws.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <regex>
#include <set>

#include "host/web_files.hpp"

using namespace orvane;
using namespace orvane::web;

namespace {

const EmbeddedWebFiles& table() { return embedded_web_files(); }
const config::Policy& policy() {
  // Built on the first call and kept, so the configuration is read once for the tests that share
  // it.
  static const config::Policy p = config::app_config()->csp;
  return p;
}

std::string text(const WebResponse& r) { return {r.body.begin(), r.body.end()}; }

std::string stored(std::string_view key) {
  // Dereferences the lookup without a check, so the key has to be in the table.
  auto bytes = decompress(*lookup(table(), key));
  return {bytes->begin(), bytes->end()};
}

// The hashed name of the first table entry matching the pattern.
std::string find_key(const std::string& pattern) {
  std::regex re(pattern);
  for (const auto& f : table().files) {
    // Matches the whole path, so a pattern cannot hit part of a longer name. No match gives an
    // empty string, which callers assert against.
    if (std::regex_match(std::string(f.path), re)) return std::string(f.path);
  }
  return {};
}

std::string directive(const std::string& csp, const std::string& name) {
  // The space after the name keeps script-src from matching a longer directive such as
  // script-src-elem.
  auto at = csp.find(name + " ");
  if (at == std::string::npos) return {};
  // For the last directive there is no semicolon; the count is then very large and substr stops at
  // the end of the text.
  return csp.substr(at, csp.find(';', at) - at);
}

}  // namespace

TEST(WebFiles, TableHoldsThePagesAndTheirScriptsHashes) {
  ASSERT_TRUE(lookup(table(), "/index.html"));
  ASSERT_TRUE(lookup(table(), "/splash.html"));
  std::set<std::string> expected;
  for (const auto& f : table().files) {
    std::string_view p = f.path;
    if (!p.ends_with(".js") && !p.ends_with(".mjs")) continue;
    auto bytes = decompress(f.compressed);
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(bytes->data(), bytes->size(), d);
    // A 32-byte digest encodes to 44 characters plus a terminating zero, which fits.
    unsigned char b64[64];
    int n = EVP_EncodeBlock(b64, d, sizeof d);
    expected.insert("'sha256-" + std::string(reinterpret_cast<char*>(b64), n) + "'");
  }
  ASSERT_FALSE(expected.empty());
  std::set<std::string> have(table().script_hashes.begin(), table().script_hashes.end());
  // Equality of the sets works both ways: a script without its hash fails, and so does a hash left
  // over from a script that is gone.
  EXPECT_EQ(have, expected);
  // Eight characters for the opening quote and sha256-, 44 for the digest and one for the closing
  // quote.
  for (const auto& h : have) EXPECT_EQ(h.size(), 53u);
}

TEST(WebFiles, AddressesResolveToTheirFileOrTheMainPage) {
  const std::string index = stored("/index.html");
  const std::string css = find_key("/assets/index-[A-Za-z0-9_-]{8}\\.css");
  const std::string js = find_key("/assets/index-[A-Za-z0-9_-]{8}\\.js");
  ASSERT_FALSE(css.empty());
  ASSERT_FALSE(js.empty());
  // Writes the dot before the extension as %2E, so the lookup succeeds only if the address is
  // decoded first.
  std::string css_escaped = css.substr(0, css.rfind('.')) + "%2E" + css.substr(css.rfind('.') + 1);
  // Unknown paths, folders and foreign schemes get the main page with status 200, not an error, so
  // addresses such as /editor/p1/blocks/b3 still load the app.
  struct Case {
    std::string uri;
    std::string type;
    std::string body_of;
  } cases[] = {
      {"app://localhost/", "text/html", "/index.html"},
      {"app://localhost", "text/html", "/index.html"},
      {"", "text/html", "/index.html"},
      {"elsewhere://x/index.html", "text/html", "/index.html"},
      {"app://localhost/index.html?x=1#frag", "text/html", "/index.html"},
      {"app://localhost/assets/", "text/html", "/index.html"},
      {"app://localhost/editor/p1/blocks/b3", "text/html", "/index.html"},
      {"app://localhost/index", "text/html", "/index.html"},
      {"app://localhost" + css_escaped, "text/css", css},
      {"app://localhost" + js, "text/javascript", js},
  };
  for (const auto& c : cases) {
    auto r = serve(c.uri, table(), policy(), [] { return 7; });
    EXPECT_EQ(r.status, 200) << c.uri;
    EXPECT_EQ(r.content_type, c.type) << c.uri;
    EXPECT_EQ(text(r), stored(c.body_of)) << c.uri;
    // Pages carry a policy; style sheets and scripts do not.
    EXPECT_EQ(r.csp.has_value(), c.body_of.ends_with(".html")) << c.uri;
  }
}

TEST(WebFiles, ContentTypesBySignatureThenExtension) {
  const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0};
  const std::uint8_t woff2[] = {'w', 'O', 'F', '2', 0, 1};
  const std::uint8_t plain[] = {'a', 'b', 'c'};
  EXPECT_EQ(content_type("/x.bin", png), "image/png");
  EXPECT_EQ(content_type("/x.woff2", woff2), "application/font-woff");
  // The .svg extension wins even over bytes that look like PNG. Elsewhere a known signature comes
  // first, then the extension, and text/html is left for the rest.
  EXPECT_EQ(content_type("/logo.svg", png), "image/svg+xml");
  EXPECT_EQ(content_type("/a.mjs", plain), "text/javascript");
  EXPECT_EQ(content_type("/a.css", plain), "text/css");
  EXPECT_EQ(content_type("/a.unknown", plain), "text/html");
  EXPECT_EQ(content_type("/noext", plain), "text/html");
}

TEST(WebFiles, PagesGetTheirPolicyAndFreshNonces) {
  auto main1 = serve("app://localhost/index.html", table(), policy());
  auto main2 = serve("app://localhost/index.html", table(), policy());
  EXPECT_EQ(text(main1), stored("/index.html"));  // byte for byte
  std::string script_src = directive(*main1.csp, "script-src");
  // The first and last positions agree, so the source is not listed twice when the script hashes
  // are added.
  EXPECT_EQ(script_src.find("'self'"), script_src.rfind("'self'"));
  // The main page draws no nonce, so two replies have the same policy; the splash page below
  // differs each time.
  EXPECT_EQ(*main1.csp, *main2.csp);
  EXPECT_EQ(directive(*main1.csp, "style-src"), "style-src 'self' 'unsafe-inline'");
  for (const auto& h : table().script_hashes) EXPECT_NE(script_src.find(h), std::string::npos);

  std::uint64_t n = 100;
  // Each splash reply takes one number, 100 and then 101, and the same number must appear in the
  // page and in its policy.
  auto counter = [&] { return n++; };
  auto s1 = serve("app://localhost/splash.html", table(), policy(), counter);
  auto s2 = serve("app://localhost/splash.html", table(), policy(), counter);
  EXPECT_NE(text(s1).find("nonce=\"100\""), std::string::npos);
  EXPECT_NE(text(s2).find("nonce=\"101\""), std::string::npos);
  EXPECT_EQ(directive(*s1.csp, "style-src"), "style-src 'self' 'unsafe-inline' 'nonce-100'");
  EXPECT_EQ(directive(*s2.csp, "style-src"), "style-src 'self' 'unsafe-inline' 'nonce-101'");
  // A placeholder left in the page would match no nonce in the policy, and the browser would
  // ignore it.
  EXPECT_EQ(text(s1).find(std::string(kStyleNoncePlaceholder)), std::string::npos);
  EXPECT_NE(random_nonce(), random_nonce());
}

TEST(WebFiles, RequestKeys) {
  EXPECT_EQ(request_key("app://localhost/a%20b/c.js"), "/a b/c.js");
  // The byte 0xff is not valid UTF-8 and becomes U+FFFD, whose three bytes are EF BF BD.
  EXPECT_EQ(request_key("app://localhost/%ff.js"), "/\xEF\xBF\xBD.js");
  EXPECT_EQ(request_key("app://localhost//x"), "//x");
  // The query is cut before the trailing slash, so /x/?q ends as /x; a doubled slash at the start
  // is kept.
  EXPECT_EQ(request_key("app://localhost/x/?q"), "/x");
}
