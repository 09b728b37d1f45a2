/*
 * Pins the values that app_config() returns and the strictness of parse_semver, so a changed
 * window, policy or update setting fails a test. The configuration tests each fetch it afresh and
 * assert that it is present and has the expected number of entries before they index into it.
 */
#include <gtest/gtest.h>

#include "config/app_config.hpp"

using namespace orvane::config;

TEST(Config, VersionsParseStrictly) {
  auto v = parse_semver("0.1.4");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 0u);
  EXPECT_EQ(v->minor, 1u);
  EXPECT_EQ(v->patch, 4u);
  // One rule broken per string: empty, too few or too many parts, a leading zero, letters, a dash
  // with no suffix, an empty middle part.
  for (const char* bad : {"", "0.1", "0.1.4.5", "01.1.4", "a.b.c", "0.1.4-", "0..4"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
  }
}

TEST(Config, WindowsAsShipped) {
  auto c = app_config();
  ASSERT_TRUE(c);
  ASSERT_EQ(c->windows.size(), 2u);
  // Windows are read by position, so their order in the configuration matters, not just their
  // labels.
  const auto& main = c->windows[0];
  const auto& splash = c->windows[1];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(std::pair(main.width, main.height), std::pair(1200, 730));
  EXPECT_EQ(main.min_size, std::pair(1000, 640));
  EXPECT_TRUE(main.resizable && main.decorations && main.focus_on_show && !main.transparent);
  EXPECT_EQ(splash.label, "splash");
  EXPECT_EQ(std::pair(splash.width, splash.height), std::pair(600, 405));
  EXPECT_TRUE(!splash.resizable && !splash.decorations && !splash.shadow && splash.transparent &&
              splash.always_on_top && splash.skip_taskbar && !splash.focus_on_show);
  EXPECT_FALSE(main.visible || splash.visible);
  EXPECT_EQ(c->version_text, "0.1.4");
  EXPECT_EQ(c->description, "Orvane \u2014 build and deliver end-credit rolls");
}

TEST(Config, PoliciesDifferOnlyWhereDevelopmentNeedsIt) {
  auto c = app_config();
  ASSERT_TRUE(c);
  ASSERT_EQ(c->csp.size(), 12u);
  ASSERT_EQ(c->dev_csp.size(), 12u);
  // One index walks both lists, which holds because both have 12 entries and the names must match
  // at every step. The strict order also rules out a directive listed twice.
  for (std::size_t i = 0; i < c->csp.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(c->csp[i - 1].first, c->csp[i].first);  // alphabetical
    }
    const auto& [name, sources] = c->csp[i];
    EXPECT_EQ(c->dev_csp[i].first, name);
    // The port of the development address below must not appear in any shipped directive.
    EXPECT_EQ(sources.find("1420"), std::string::npos);
    if (name == "script-src") {
      EXPECT_EQ(sources, "'self' 'wasm-unsafe-eval'");
      EXPECT_EQ(c->dev_csp[i].second, "'self' 'unsafe-inline' 'wasm-unsafe-eval'");
    } else if (name == "connect-src") {
      // The development value must start with the whole shipped value, so extra sources may only
      // be appended.
      EXPECT_EQ(c->dev_csp[i].second.substr(0, sources.size()), sources);
      EXPECT_NE(c->dev_csp[i].second.find("ws://localhost:1420"), std::string::npos);
    } else {
      EXPECT_EQ(c->dev_csp[i].second, sources);
    }
  }
}

TEST(Config, UpdateSettings) {
  auto c = app_config();
  ASSERT_TRUE(c);
  ASSERT_EQ(c->updater.endpoints.size(), 1u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(c->updater.endpoints[0].rfind("https://", 0), 0u);
  EXPECT_TRUE(c->updater.endpoints[0].ends_with("/desktop/latest.json"));
  EXPECT_EQ(c->updater.pubkey.size(), 152u);
}
