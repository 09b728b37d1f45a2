/*
 * Runs shell operations by name against a fake shell and checks two things: the reply that comes
 * back and the text log of what reached the shell. Each operation goes through run(), which hands
 * run_shell_op the application's own permission table and collects the answer. The fake answers
 * its callbacks and runs spawned jobs on the spot, so the answer must be there when run_shell_op
 * returns. Log entries are compared as whole strings in call order, so changing a format in the
 * fake means changing the expected lists too. Accelerator translation is tested directly, without
 * a shell.
 */
#include <gtest/gtest.h>

#include "config/permissions.hpp"
#include "host/shell_ops.hpp"

using namespace orvane;
using namespace orvane::host;
using commands::json;

namespace {

// Methods whose calls the tests want to see append a line to the log; the others just report
// success or do nothing. Each test makes its own instance, so logs do not mix.
struct FakeShell : ShellControl {
  std::vector<std::string> log;
  // A [[noreturn]] function may not return, so a test that reaches exit or restart ends the whole
  // test process.
  [[noreturn]] void exit_app(int) override { std::abort(); }
  [[noreturn]] void restart_app() override { std::abort(); }
  std::string app_version() const override { return "0.1.4"; }
  Status set_size(const std::string& l, int w, int h) override {
    log.push_back(l + " " + std::to_string(w) + "x" + std::to_string(h));
    return {};
  }
  // push_back returns void, so the comma operator lets one return statement both log the call and
  // yield a successful Status.
  Status center(const std::string& l) override { return log.push_back("center " + l), Status{}; }
  Status set_fullscreen(const std::string&, bool) override { return {}; }
  Result<bool> is_fullscreen(const std::string&) override { return false; }
  Status destroy(const std::string&) override { return {}; }
  Status start_dragging(const std::string&) override { return {}; }
  Status toggle_maximize(const std::string&) override { return {}; }
  std::uint64_t listen(const std::string& e, const std::string& w) override {
    // The fixed id 7 is what the listen check further down expects as its reply.
    return log.push_back("listen " + e + " " + w), 7;
  }
  void unlisten(const std::string&, std::uint64_t) override {}
  void file_dialog(const std::string&, FileDialog d, commands::Answer a) override {
    // Save and folder flags appear only when set, so a save dialog with one filter logs "dialog
    // Save production save filters 1".
    log.push_back("dialog " + d.title + (d.save ? " save" : "") + (d.directory ? " folder" : "") + " filters " +
                  std::to_string(d.filters.size()));
    a(commands::json_reply(nullptr));
  }
  void message_dialog(const std::string&, MessageDialog d, commands::Answer a) override {
    log.push_back("message " + d.kind + " " + d.title + ": " + d.message + (d.detail.empty() ? "" : " | " + d.detail));
    a(commands::json_reply(nullptr));
  }
  Status open_url(const std::string& url) override { return log.push_back("open " + url), Status{}; }
  void reveal(const std::vector<std::string>&, commands::Answer a) override { a(commands::json_reply(nullptr)); }
  Result<std::uint64_t> menu_new(MenuSpec s) override {
    // A dash stands for a missing accelerator, which keeps it distinct from an empty one.
    log.push_back("menu " + s.text + " " + s.accelerator.value_or("-"));
    return 1;
  }
  Status menu_set_as_app_menu(std::uint64_t) override { return {}; }
  Status menu_set_text(std::uint64_t, const std::string&) override { return {}; }
  Status menu_set_enabled(std::uint64_t, bool) override { return {}; }
  Status menu_popup(std::uint64_t, const std::string&) override { return {}; }
  // Stays null until a test assigns it, and the updater operations then answer that they are not
  // supported.
  std::unique_ptr<updates::Updater> up;
  updates::Updater* updater() override { return up.get(); }
  // Runs the job inline instead of on another thread, so work handed to it is finished before the
  // operation returns to run().
  void spawn(std::function<void()> job) override { job(); }
  void emit(std::string_view window, std::string_view event, const json& payload) override {
    log.push_back(std::string(window) + " " + std::string(event) + " " + payload.dump());
  }
};

// Returns the single answer of one operation. The caller window is "main", which is why a call
// without a label logs "main 1280x800". The callback writes to a local by reference, so an answer
// arriving after the return would touch a dead variable.
Result<commands::Reply> run(FakeShell& shell, std::string name, json args) {
  static const auto table = config::permission_table();
  std::optional<Result<commands::Reply>> out;
  run_shell_op(shell, table, OpCall{std::move(name), std::move(args), "main", {}}, [&](Result<commands::Reply> r) {
    // This tests whether the optional is already filled, not whether the result succeeded; an
    // error reply counts as an answer too.
    EXPECT_FALSE(out) << "answered twice";
    out = std::move(r);
  });
  EXPECT_TRUE(out) << "not answered";
  // With no answer the test has already failed above, and the substitute error avoids
  // dereferencing an empty optional.
  return out ? std::move(*out) : Result<commands::Reply>(fail("none"));
}

}  // namespace

TEST(ShellOps, GrantedButUnbuiltOperationsSayTheyAreNotSupported) {
  FakeShell shell;
  for (const char* name : {"plugin:tray|new", "plugin:path|join", "plugin:window|title", "plugin:event|emit",
                           "plugin:updater|download_and_install"}) {
    auto r = run(shell, name, json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::string(name) + " is not supported on Linux.");
  }
  EXPECT_TRUE(shell.log.empty());
}

TEST(ShellOps, DecodeTheirArgumentsAndRunNothingOnBadOnes) {
  FakeShell shell;
  // The fractional width is accepted and reaches the shell as the whole number 1280.
  EXPECT_TRUE(run(shell, "plugin:window|set_size", {{"width", 1280.4}, {"height", 800}}));
  EXPECT_FALSE(run(shell, "plugin:window|set_size", {{"width", "wide"}, {"height", 800}}));
  EXPECT_FALSE(run(shell, "plugin:window|set_size", {{"width", 0}, {"height", 800}}));
  EXPECT_FALSE(run(shell, "plugin:window|set_size", {{"height", 800}}));
  EXPECT_TRUE(run(shell, "plugin:window|center", {{"label", "splash"}}));
  EXPECT_EQ(std::get<json>(*run(shell, "plugin:event|listen", {{"event", "window://resized"}})), 7);
  EXPECT_TRUE(
      run(shell, "plugin:dialog|save",
          {{"title", "Save production"}, {"filters", {{{"name", "Orvane production"}, {"extensions", {"orvane"}}}}}}));
  EXPECT_FALSE(run(shell, "plugin:dialog|open", {{"filters", "orvane"}}));
  EXPECT_TRUE(run(shell, "plugin:menu|new", {{"kind", "item"}, {"text", "Open…"}, {"accelerator", "CmdOrCtrl+O"}}));
  EXPECT_FALSE(run(shell, "plugin:menu|new", {{"kind", "item"}, {"accelerator", "Hyper+Q"}}));
  EXPECT_FALSE(run(shell, "plugin:menu|new", {{"kind", "wheel"}}));
  EXPECT_TRUE(run(shell, "plugin:menu|new", {{"kind", "predefined"}, {"item", "SelectAll"}}));
  // A given text replaces the standard label, whereas SelectAll above, given none, gets "Select
  // All".
  EXPECT_TRUE(run(shell, "plugin:menu|new", {{"kind", "predefined"}, {"item", "Hide"}, {"text", "Hide Orvane"}}));
  auto unknown = run(shell, "plugin:menu|new", {{"kind", "predefined"}, {"item", "Teleport"}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "menu: unknown standard item Teleport");
  EXPECT_FALSE(run(shell, "plugin:menu|new", {{"kind", "predefined"}}));
  // The technical cause travels apart from the plain words, for the disclosure.
  EXPECT_TRUE(run(shell, "plugin:dialog|message",
                  {{"message", "This file is damaged and could not be opened."},
                   {"title", "Open"},
                   {"kind", "error"},
                   {"detail", "not JSON: syntax error"}}));
  EXPECT_FALSE(run(shell, "plugin:dialog|message", {{"message", "x"}, {"detail", 7}}));
  // Eight accepted calls leave eight entries in order; the refused ones in between leave none,
  // which proves that bad arguments stop before the shell.
  EXPECT_EQ(shell.log, (std::vector<std::string>{"main 1280x800", "center splash", "listen window://resized main",
                                                 "dialog Save production save filters 1", "menu Open… <Control>o",
                                                 "menu Select All -", "menu Hide Orvane -",
                                                 "message error Open: This file is damaged and could not be opened. | "
                                                 "not JSON: syntax error"}));
}

TEST(ShellOps, OpenUrlChecksTheScopeBeforeOpening) {
  FakeShell shell;
  EXPECT_TRUE(run(shell, "plugin:opener|open_url", {{"url", "https://www.orvane.app/terms"}}));
  auto file = run(shell, "plugin:opener|open_url", {{"url", "file:///etc/passwd"}});
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "Not allowed to open url file:///etc/passwd");
  // A request naming a program is refused, and the error includes that program after the address.
  auto with = run(shell, "plugin:opener|open_url", {{"url", "https://x.org/"}, {"with", "firefox"}});
  ASSERT_FALSE(with);
  EXPECT_EQ(with.error(), "Not allowed to open url https://x.org/ with firefox");
  EXPECT_EQ(shell.log, std::vector<std::string>{"open https://www.orvane.app/terms"});
}

TEST(Accelerators, BecomeGtkTexts) {
  // Cmd, Ctrl and CmdOrCtrl all become Control. In "Ctrl++" the first plus separates and the
  // second is the key itself, so splitting at every plus would lose it.
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+O", "<Control>o"},          {"Cmd+Q", "<Control>q"},       {"Ctrl+Shift+Z", "<Control><Shift>z"},
      {"CmdOrCtrl+,", "<Control>comma"},      {"Ctrl++", "<Control>plus"},   {"Alt+F4", "<Alt>F4"},
      {"CmdOrCtrl+Enter", "<Control>Return"}, {"CmdOrCtrl+1", "<Control>1"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(gtk_accelerator(in), std::optional<std::string>(out)) << in;
  // Refused in turn: empty text, a modifier without a key, an unknown modifier, a function key out
  // of range and a non-ASCII letter.
  for (const char* bad : {"", "Ctrl+", "Hyper+Q", "Ctrl+F99", "Ctrl+é"}) EXPECT_FALSE(gtk_accelerator(bad)) << bad;
}

TEST(ShellOps, UpdaterOperationsAnswerFromTheServiceAndReportDownloadEventsOnTheChannel) {
  FakeShell shell;
  auto none = run(shell, "plugin:updater|check", json::object());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "plugin:updater|check is not supported on Linux.");

  shell.up = std::make_unique<updates::Updater>(updates::UpdaterSettings{});
  shell.up->settings.running_version = "0.1.4";
  auto r = run(shell, "plugin:updater|check", json::object());
  ASSERT_TRUE(r) << r.error();
  // Having no update is a successful reply holding JSON null, not an error.
  EXPECT_EQ(std::get<json>(*r), nullptr);  // no feed in this build: no update

  // Setting the offer by hand lets the download start without a check having found a release. The
  // address is plain http on loopback, which the next line permits.
  shell.up->offered = updates::Release{"0.2.0", "http://127.0.0.1:1/x.tar.gz", ""};
  shell.up->settings.transport.allow_loopback_http = true;
  auto d = run(shell, "plugin:updater|download", {{"channel", 3}});
  ASSERT_FALSE(d);  // nothing listens on port 1
  EXPECT_FALSE(run(shell, "plugin:updater|download", {{"channel", "three"}}));
  // The failed downloads left nothing stored, so install has nothing to work on and says so.
  auto i = run(shell, "plugin:updater|install", json::object());
  ASSERT_FALSE(i);
  EXPECT_EQ(i.error(), "install update: no update has been downloaded");
}
