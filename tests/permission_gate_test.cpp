/*
 * Holds the shipped permission table to exact contents, then puts calls and links to the checks
 * that read it. check_call takes a table, a command name and a call site and gives back the
 * matching grants or an error text; check_open_url does the same for links with the opener's
 * scope. The gate tests use the shared table and, for rules it has no entry for, one filled by
 * hand. The glob test covers the pattern matching by itself.
 */
#include <gtest/gtest.h>

#include "config/permissions.hpp"
#include "host/permission_gate.hpp"

using namespace orvane;
using namespace orvane::host;

namespace {

// Built at the first call and shared afterwards. The reference is const, so a test that needs
// other grants has to make a table of its own.
const config::PermissionTable& table() {
  static const auto t = config::permission_table();
  return t;
}

// These two sites differ in the flag and the address alone, so a command that passes from one and
// fails from the other was judged by its origin.
CallSite local(std::string window) { return {window, window, true, "app://localhost/index.html"}; }
CallSite remote(std::string window) { return {window, window, false, "https://example.com/"}; }

}  // namespace

TEST(PermissionTable, GrantsTheHundredAndEightOperationsToTheMainWindowOnly) {
  const auto& t = table();
  EXPECT_EQ(t.allowed_ops.size(), 108u);
  EXPECT_TRUE(t.denied_ops.empty());
  EXPECT_TRUE(t.op_scopes.empty());
  EXPECT_FALSE(t.checks_own_commands);
  std::map<std::string, int> per_service;
  for (const auto& [name, grants] : t.allowed_ops) {
    ASSERT_TRUE(name.starts_with("plugin:")) << name;
    // The prefix is 7 characters long. In "plugin:window|set_size" the bar stands at 13, so 13 - 7
    // = 6 characters are taken, "window".
    per_service[name.substr(7, name.find('|') - 7)]++;
    bool twice = name == "plugin:window|is_fullscreen" || name == "plugin:opener|reveal_item_in_dir";
    EXPECT_EQ(grants.size(), twice ? 2u : 1u) << name;
    for (const auto& g : grants) {
      EXPECT_EQ(g.origin, config::OriginKind::local);
      EXPECT_EQ(g.window_patterns, std::vector<std::string>{"main"});
      EXPECT_TRUE(g.webview_patterns.empty());
      EXPECT_FALSE(g.scope_id);
    }
  }
  // The counts add up to the 108 operations above. Comparing whole maps also fails on a service
  // that is not named here.
  std::map<std::string, int> expected = {{"app", 8},     {"dialog", 3},  {"event", 4},   {"image", 5},     {"menu", 22},
                                         {"opener", 2},  {"path", 8},    {"process", 2}, {"resources", 1}, {"tray", 12},
                                         {"updater", 4}, {"webview", 4}, {"window", 33}};
  EXPECT_EQ(per_service, expected);
  ASSERT_EQ(t.service_scopes.size(), 1u);
  EXPECT_EQ(t.service_scopes.at("opener").allow.size(), 4u);
}

TEST(PermissionGate, JudgesNameWindowAndOrigin) {
  struct Case {
    const char* name;
    CallSite site;
    bool passes;
  };
  // Names are compared to the letter, so a space at the end or another capital puts a call outside
  // the table. Own commands pass without a lookup because checks_own_commands is false in this
  // table, which is why even an unknown one gets through from a local page.
  const Case cases[] = {
      {"plugin:window|set_size", local("main"), true},
      {"plugin:window|is_fullscreen", local("main"), true},
      {"plugin:opener|reveal_item_in_dir", local("main"), true},
      {"plugin:app|version", local("main"), true},
      // the launch window has no grant
      {"plugin:app|version", local("splash"), false},
      {"plugin:window|set_size", local("splash"), false},
      // outside the table
      {"plugin:window|close", local("main"), false},
      {"plugin:window|show", local("main"), false},
      {"plugin:webview|print", local("main"), false},
      {"plugin:dialog|confirm", local("main"), false},
      {"plugin:window|set_size ", local("main"), false},
      {"plugin:Window|set_size", local("main"), false},
      {"plugin:window|Set_Size", local("main"), false},
      // own commands: any window, local pages only
      {"macos_version", local("main"), true},
      {"app_ready", local("splash"), true},
      {"no_such_command", local("main"), true},  // the dispatcher refuses it later
      {"macos_version", remote("main"), false},
      {"plugin:app|version", remote("main"), false},
      {"plugin:window|set_size", {"", "", false, ""}, false},
  };
  for (const auto& c : cases) {
    auto r = check_call(table(), c.name, c.site);
    EXPECT_EQ(r.has_value(), c.passes) << c.name << " from " << c.site.window;
    if (!r) {
      EXPECT_EQ(r.error(), std::string("Command ") + c.name + " not allowed by ACL");
    }
  }
  // A call that passes brings its grants along, here both that the table holds for this operation.
  auto twice = check_call(table(), "plugin:window|is_fullscreen", local("main"));
  EXPECT_EQ(twice->grants.size(), 2u);
}

TEST(PermissionGate, RemoteGrantsFitOnlyRemotePagesTheirPatternCovers) {
  config::PermissionTable t;
  // The first star covers "www" and the second "x" in the address that passes below. A local page
  // is refused even in the right window, since the grant is for remote origins.
  t.allowed_ops["plugin:app|version"] = {
      config::Grant{config::OriginKind::remote, "https://*.orvane.app/*", {"main"}, {}, {}}};
  t.allowed_ops["plugin:app|name"] = {config::Grant{config::OriginKind::local, "", {"m*"}, {"tools"}, {}}};
  // A grant with nothing filled in is enough to deny, although the entry above allows the same
  // name.
  t.denied_ops["plugin:app|name"] = {config::Grant{}};
  // With this on, macos_version is looked up like a plugin operation and fails for want of an
  // entry; with the shared table the same call passes.
  t.checks_own_commands = true;
  EXPECT_TRUE(check_call(t, "plugin:app|version", {"main", "main", false, "https://www.orvane.app/x"}));
  EXPECT_FALSE(check_call(t, "plugin:app|version", {"main", "main", false, "https://evil.example/"}));
  EXPECT_FALSE(check_call(t, "plugin:app|version", local("main")));
  EXPECT_FALSE(check_call(t, "plugin:app|name", local("main")));  // denied whatever the grants
  EXPECT_FALSE(check_call(t, "macos_version", local("main")));    // own commands looked up too
}

TEST(Glob, StarCoversAnyRunAndTheWholeTextMustMatch) {
  EXPECT_TRUE(glob_match("main", "main"));
  EXPECT_FALSE(glob_match("main", "main2"));
  EXPECT_FALSE(glob_match("main", "Main"));
  EXPECT_TRUE(glob_match("https://*", "https://a/b/c"));
  EXPECT_TRUE(glob_match("https://*", "https://"));
  // The stars can take "xx" and "yybz". Without the last "zc" the text ends in "b", so the closing
  // "c" of the pattern has nothing to match.
  EXPECT_TRUE(glob_match("a*b*c", "axxbyybzc"));
  EXPECT_FALSE(glob_match("a*b*c", "axxbyyb"));
  EXPECT_TRUE(glob_match("*", ""));
}

TEST(OpenerScope, OpensTheFourSchemesInTheirDefaultHandlersOnly) {
  struct Case {
    const char* url;
    std::optional<std::string> with;
    const char* refusal;  // null when opened
  };
  // The start of the link is compared as written, so capitals or a leading space refuse it. The
  // two spaces in that refusal are the message's own and the link's.
  const Case cases[] = {
      {"https://www.orvane.app/review", {}, nullptr},
      {"http://localhost:8080/", {}, nullptr},
      {"mailto:someone@example.com", {}, nullptr},
      {"tel:+441234", {}, nullptr},
      {"file:///etc/passwd", {}, "Not allowed to open url file:///etc/passwd"},
      {"ftp://host/x", {}, "Not allowed to open url ftp://host/x"},
      {"HTTPS://www.orvane.app/", {}, "Not allowed to open url HTTPS://www.orvane.app/"},
      {" https://x", {}, "Not allowed to open url  https://x"},
      {"https://www.orvane.app/", "firefox", "Not allowed to open url https://www.orvane.app/ with firefox"},
  };
  for (const auto& c : cases) {
    auto r = check_open_url(table(), {}, c.url, c.with);
    if (c.refusal) {
      ASSERT_FALSE(r) << c.url;
      EXPECT_EQ(r.error(), c.refusal);
    } else {
      EXPECT_TRUE(r) << c.url;
    }
  }
}
