/*
 * Drives the updater through check, download and install against a loopback server and a throwaway
 * install folder. Each test publishes a feed and usually follows it with the later steps,
 * comparing returned values, error texts and the folder on disk. The steps build on each other:
 * check finds the release that download fetches, and install uses up what was downloaded. That
 * state lives in one updater object, which is also how a cancel from another thread reaches a
 * running download.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "export_support.hpp"
#include "loopback_server.hpp"
#include "updates/updater.hpp"
#include "temp_home.hpp"
#include "update_keys.hpp"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;
namespace up = orvane::updates;

namespace {

// The two programs differ in their text, so reading the installed file tells which one is in
// place.
const std::string kOldProgram = "#!/bin/sh\necho old\n";
const std::string kNewProgram = "#!/bin/sh\necho new\n";

// A gzip'd tar of a folder made from `files` (path → contents; "bin/…" executable).
std::string release_archive(const std::map<std::string, std::string>& files) {
  TempDir work;
  fs::path root = work.path / "root";
  for (const auto& [path, text] : files) {
    write_file(root / path, text);
    if (path.starts_with("bin/")) fs::permissions(root / path, fs::perms(0755));
  }
  // Made after the loop as well, so an empty file list still gives tar a folder to enter.
  fs::create_directories(root);
  // With -C and "." the entries are relative to the root, so bin/orvane sits at the top of the
  // archive without a wrapping folder.
  auto status =
      process::run_quiet("/usr/bin/tar", {"-czf", (work.path / "r.tar.gz").string(), "-C", root.string(), "."});
  EXPECT_TRUE(status && process::exited_ok(*status));
  return slurp_file(work.path / "r.tar.gz");
}

// The feed names a single platform, linux-x86_64, and carries the signature text beside the
// address of the archive.
std::string feed(const std::string& version, const std::string& url, const std::string& signature) {
  return nlohmann::json{{"version", version},
                        {"downloads", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}}
      .dump();
}

// An installed copy of version 0.1.4 in a temporary applications folder, and
// an updater that serves releases from a loopback server.
struct Installed {
  // Has to stay ahead of folder, whose initializer reads this path; members are initialized in the
  // order they are declared.
  TempDir apps;
  fs::path folder = apps.path / "Orvane.app";
  SigningKey key;
  LoopbackServer server;
  // Starts with empty settings, since the feed address and the public key come from members and
  // are filled in by the constructor body.
  up::Updater updater{{}};

  Installed() {
    write_file(up_program(), kOldProgram);
    fs::permissions(up_program(), fs::perms(0755));
    // No release in these tests holds this file, so its presence shows the old folder and its
    // absence shows a real replacement rather than a merge.
    write_file(folder / "share" / "old-only", "x");
    // The last value allows plain HTTP to the loopback address, without which the test server
    // would be refused.
    updater.settings = {server.url("/latest.json"), key.public_text(), "0.1.4", up_program(), {true}};
  }
  fs::path up_program() const { return folder / "bin" / "orvane"; }

  // Publishes the feed and the archive it points to. The body of the given reply is overwritten
  // with the archive, so a caller uses that reply just for the status, the announced length or the
  // pace of sending.
  void offer(const std::string& version, const std::string& archive, const std::string& signature,
             Reply download = {}) {
    server.routes["/latest.json"] = Reply{200, feed(version, server.url("/orvane.tar.gz"), signature), {}, false, {}};
    download.body = archive;
    server.routes["/orvane.tar.gz"] = download;
  }

  // The old install as it was, and nothing left beside it.
  void expect_untouched() {
    EXPECT_EQ(slurp_file(up_program()), kOldProgram);
    EXPECT_TRUE(fs::exists(folder / "share" / "old-only"));
    // The exact listing also catches a staging folder or a renamed old install left beside the
    // real one.
    EXPECT_EQ(names_in(apps.path), std::vector<std::string>{"Orvane.app"});
  }
};

struct Events {
  std::vector<up::DownloadEvent> list;
  std::uint64_t received() const {
    std::uint64_t n = 0;
    // Adds up the length of each chunk, so the sum equals the archive size when no piece is lost
    // or reported twice.
    for (const auto& e : list) n += e.chunk_length;
    return n;
  }
};

}  // namespace

TEST(Updater, ANewerSignedReleaseReplacesTheInstallFolder) {
  Installed app;
  std::string archive = release_archive({{"bin/orvane", kNewProgram}, {"share/new-only", "y"}});
  app.offer("0.2.0", archive, app.key.sign(archive), Reply{200, {}, {}, false, 1ms});

  auto found = up::check(app.updater);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(*found, std::optional<std::string>("0.2.0"));

  Events events;
  auto got = up::download(app.updater, [&](const up::DownloadEvent& e) { events.list.push_back(e); });
  ASSERT_TRUE(got) << got.error();
  // One started, one finished and at least one chunk between them.
  ASSERT_GE(events.list.size(), 3u);
  EXPECT_EQ(events.list.front().kind, up::DownloadEvent::Kind::started);
  EXPECT_EQ(events.list.front().content_length, std::optional<std::uint64_t>(archive.size()));
  EXPECT_EQ(events.list.back().kind, up::DownloadEvent::Kind::finished);
  EXPECT_EQ(events.received(), archive.size());
  app.expect_untouched();  // downloading alone changes nothing

  // The inode numbers before and after tell a swapped folder from one whose files were rewritten,
  // which the path alone cannot show.
  struct stat before {};
  ::stat(app.folder.c_str(), &before);
  auto done = up::install(app.updater);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(slurp_file(app.up_program()), kNewProgram);
  EXPECT_TRUE(fs::exists(app.folder / "share" / "new-only"));
  EXPECT_FALSE(fs::exists(app.folder / "share" / "old-only"));
  EXPECT_EQ(names_in(app.apps.path), std::vector<std::string>{"Orvane.app"});
  struct stat after {};
  ::stat(app.folder.c_str(), &after);
  EXPECT_NE(before.st_ino, after.st_ino);  // a whole new folder, not files changed in place
  // The mode comes from the archive, where release_archive marked files under bin/ as executable.
  EXPECT_TRUE(fs::status(app.up_program()).permissions() == fs::perms(0755));

  // The download is used up by its install.
  EXPECT_FALSE(up::install(app.updater));
}

TEST(Updater, EveryFailureLeavesTheInstalledProgramAsItWas) {
  std::string archive = release_archive({{"bin/orvane", kNewProgram}});
  std::string no_program = release_archive({{"share/readme", "no program here"}});
  enum Step { check, download, install };
  // Each case names the step that must fail; the steps before it must succeed. An older or equal
  // version is no error for check, which finds nothing, so the failure shows up at download. The
  // truncated case announces 100 bytes more than it sends. An empty error means that any text will
  // do, as for the damaged archive.
  struct Case {
    const char* what;
    std::string version;
    std::string archive;
    bool sign_with_other_key;
    Reply download;
    Step fails_at;
    std::string error;
  };
  // A vector, not an array: GCC 12 at -O3 takes the strings of an array of these for uninitialized.
  const std::vector<Case> cases = {
      {"a bad signature", "0.2.0", archive, true, Reply{}, install,
       "The update's signature does not match, so it was not installed."},
      {"an older version", "0.1.3", archive, false, Reply{}, download,
       "download update: no update was found to download"},
      {"the same version", "0.1.4", archive, false, Reply{}, download,
       "download update: no update was found to download"},
      {"a truncated download", "0.2.0", archive, false, Reply{200, {}, archive.size() + 100, false, {}}, download,
       "The update could not be downloaded. Check the internet connection and try again."},
      {"a failed download", "0.2.0", archive, false, Reply{404, {}, {}, false, {}}, download,
       "The update could not be downloaded. Check the internet connection and try again."},
      {"a release without its program", "0.2.0", no_program, false, Reply{}, install,
       "The update does not hold a program to start, so it was not installed."},
      {"a damaged archive", "0.2.0", archive.substr(0, archive.size() / 2), false, Reply{}, install, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installed app;
    SigningKey other;
    // Signs the bytes as they are served, so the halved archive and the one without a program pass
    // the signature check and fail later. The bad signature comes from a second key with the same
    // id.
    app.offer(c.version, c.archive, (c.sign_with_other_key ? other : app.key).sign(c.archive), c.download);
    auto found = up::check(app.updater);
    ASSERT_TRUE(found) << found.error();
    auto got = up::download(app.updater, [](const up::DownloadEvent&) {});
    if (c.fails_at == download) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
    } else {
      ASSERT_TRUE(got) << got.error();
      auto done = up::install(app.updater);
      ASSERT_FALSE(done);
      if (!c.error.empty()) {
        EXPECT_EQ(done.error(), c.error);
      }
    }
    // Holds for failures at either step, so neither a partial download nor a half-unpacked release
    // may show in the applications folder.
    app.expect_untouched();
  }
}

TEST(Updater, ACancelledDownloadStopsAndInstallsNothing) {
  Installed app;
  // Large and random-looking, so the compressed archive stays big and the slowed reply is still
  // being sent when the cancel arrives.
  std::string noise(400000, '\0');
  std::uint32_t x = 12345;
  // Unsigned arithmetic wraps at 32 bits and the top eight bits become the byte. The first step
  // gives 87628868 after wrapping, and shifted right by 24 that is 5.
  for (auto& ch : noise) ch = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);  // does not compress
  std::string archive = release_archive({{"bin/orvane", kNewProgram}, {"share/big", noise}});
  app.offer("0.2.0", archive, app.key.sign(archive), Reply{200, {}, {}, false, 20ms});
  ASSERT_TRUE(up::check(app.updater));
  std::promise<void> started;
  // Runs on its own thread, because download returns only when the transfer has ended and the
  // cancel must come from outside it.
  auto running = std::async(std::launch::async, [&] {
    bool once = false;
    return up::download(app.updater, [&](const up::DownloadEvent& e) {
      // A promise can be set once; a second set_value would throw inside the callback.
      if (e.kind == up::DownloadEvent::Kind::started && !once) {
        once = true;
        started.set_value();
      }
    });
  });
  // Waiting for the started event makes sure the cancel meets a transfer under way and not one
  // still to begin.
  started.get_future().wait();
  up::cancel_download(app.updater);
  // The time limit turns a cancel that has no effect into a failed assertion at this point.
  ASSERT_EQ(running.wait_for(60s), std::future_status::ready);
  auto got = running.get();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "The update download was canceled.");
  // A canceled download must not count as one, so install finds nothing to work on.
  auto done = up::install(app.updater);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "install update: no update has been downloaded");
  app.expect_untouched();
}

TEST(Updater, ChecksOnlyAConfiguredFeedOverAnAllowedTransport) {
  Installed app;
  std::string archive = release_archive({{"bin/orvane", kNewProgram}});
  app.offer("0.2.0", archive, app.key.sign(archive));

  // An empty address means updates are not configured: check succeeds with no version, and the
  // request count shows that nothing was sent.
  app.updater.settings.feed_url.clear();
  auto none = up::check(app.updater);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt);
  EXPECT_EQ(app.server.requests.load(), 0);

  // Plain HTTP to the loopback address is a test build's allowance, nothing more.
  app.updater.settings.feed_url = app.server.url("/latest.json");
  app.updater.settings.transport.allow_loopback_http = false;
  auto refused = up::check(app.updater);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Orvane could not reach the update server. Check the internet connection and try again.");
  // Still zero, so the address was refused before a connection was made and not after a failed
  // fetch.
  EXPECT_EQ(app.server.requests.load(), 0);

  struct Case {
    const char* url;
    bool loopback_allowed, fetched;
  } cases[] = {
      {"https://www.orvane.app/desktop/latest.json", false, true},
      {"http://www.orvane.app/latest.json", true, false},
      {"http://127.0.0.1:8080/latest.json", false, false},
      {"http://127.0.0.1:8080/latest.json", true, true},
      {"http://127.0.0.1.example.org/latest.json", true, false},
      {"http://localhost:8080/", true, false},
      {"ftp://127.0.0.1/latest.json", true, false},
      {"https://", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(net::allowed(c.url, {c.loopback_allowed}), c.fetched) << c.url;
}
