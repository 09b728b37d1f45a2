/*
 * Checks that the encoder is downloaded as a zip, compared with a pinned SHA-256, unpacked, tried
 * and put in place, and that a failed or canceled attempt leaves nothing behind. Apart from the
 * override test, each case builds an archive in memory, serves it from a loopback server and
 * passes its address and digest to a Provision, whose state and config then go to the provisioning
 * calls. The outcome is read from the returned path or error, from the server's request count, and
 * from the program and pin files on disk.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <fmt/format.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "export_support.hpp"
#include "exports/provision.hpp"
#include "disk/paths.hpp"
#include "loopback_server.hpp"
#include "zip_fixture.hpp"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

std::string sha256(const std::string& data) {
  unsigned char md[32];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
  std::string hex;
  // The 02 width keeps leading zeros: byte 0x0a becomes "0a", so 32 bytes always give 64 digits.
  for (unsigned i = 0; i < n; ++i) hex += fmt::format("{:02x}", md[i]);
  return hex;
}

// Exits 0 only when its first argument is -version and 3 otherwise, so it passes just the trial
// run that asks for the version.
const std::string kGoodEncoder = "#!/bin/sh\n[ \"$1\" = -version ] && echo 'test encoder' && exit 0\nexit 3\n";

struct Provision {
  // Declared first, so it is set up before the state and config and destroyed after them.
  PrivateHome home;
  exports::ProvisionState state;
  exports::ProvisionConfig config;
  Provision(const std::string& url, const std::string& digest) {
    config.source = {url, digest, true};
    // With no system encoder named, the download is the route left; OverrideAndSystemEncoder sets
    // this again.
    config.system_encoder.clear();
  }
  bool no_install_dir() const {
    for (const auto& n : names_in(paths::data_root())) {
      // Matched by prefix, so a leftover work folder is found whatever follows in its name.
      if (n.starts_with(".ffmpeg-install-")) return false;
    }
    return true;
  }
};

}  // namespace

TEST(EncoderProvision, InstallsFromThePinnedDownloadOnce) {
  std::string archive = zip_archive({{"README", "x"}, {"ffmpeg", kGoodEncoder}});
  LoopbackServer server(archive);
  Provision p(server.url(), sha256(archive));
  EXPECT_FALSE(exports::ffmpeg_ready(p.state, p.config));

  // A second caller waits for the first installation and finds its result.
  auto first = std::async(std::launch::async, [&] { return exports::ensure_ffmpeg_path(p.state, p.config); });
  auto second = std::async(std::launch::async, [&] { return exports::ensure_ffmpeg_path(p.state, p.config); });
  auto a = first.get(), b = second.get();
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(*a, paths::ffmpeg_file());
  EXPECT_EQ(*b, *a);
  // Both callers have the path by now, so a count of 1 shows that they shared one download.
  EXPECT_EQ(server.requests.load(), 1);
  // perms::all is 0777, which leaves set-id and sticky bits out of the comparison.
  EXPECT_EQ(fs::status(*a).permissions() & fs::perms::all, fs::perms(0755));
  std::ifstream pin(paths::ffmpeg_pin_file());
  std::string text;
  pin >> text;
  EXPECT_EQ(text, sha256(archive));
  EXPECT_TRUE(p.no_install_dir());
  EXPECT_TRUE(exports::ffmpeg_ready(p.state, p.config));

  // A pin followed by a line break is accepted; a missing pin means no encoder.
  std::ofstream(paths::ffmpeg_pin_file()) << sha256(archive) << "\n";
  EXPECT_TRUE(exports::ffmpeg_ready(p.state, p.config));
  fs::remove(paths::ffmpeg_pin_file());
  EXPECT_FALSE(exports::ffmpeg_ready(p.state, p.config));
  // The program file is still there, but without its pin it does not count as installed, so this
  // downloads again and makes the second request.
  EXPECT_TRUE(exports::ensure_ffmpeg_path(p.state, p.config));
  EXPECT_EQ(server.requests.load(), 2);
}

TEST(EncoderProvision, OverrideAndSystemEncoder) {
  Provision p("", "");
  auto fake = p.home.path() / "not-executable";
  // Created without execute permission: the override is accepted because the file exists, not
  // because it was tried.
  std::ofstream(fake) << "never run";
  setenv("BW_FFMPEG", fake.c_str(), 1);
  EXPECT_TRUE(exports::ffmpeg_ready(p.state, p.config));
  EXPECT_EQ(exports::ensure_ffmpeg_path(p.state, p.config), fake);
  setenv("BW_FFMPEG", (p.home.path() / "missing").c_str(), 1);
  EXPECT_FALSE(exports::ffmpeg_ready(p.state, p.config));
  EXPECT_EQ(exports::ensure_ffmpeg_path(p.state, p.config).error(),
            "The encoder is not installed. Install the ffmpeg package and try again.");
  p.config.system_encoder = "/usr/bin/ffmpeg";
  // BW_FFMPEG still names a missing file here, so a dead override falls through to the system
  // encoder.
  EXPECT_EQ(exports::ensure_ffmpeg_path(p.state, p.config), fs::path("/usr/bin/ffmpeg"));
  EXPECT_EQ(exports::ensure_ffmpeg_path(exports::process_provision(), exports::compiled_provision()),
            fs::path("/usr/bin/ffmpeg"));
}

TEST(EncoderProvision, FailuresInstallNothing) {
  struct Case {
    std::string archive;
    std::string digest;  // empty: the archive's own
    int status;
    std::string error;
  };
  const std::string good = zip_archive({{"ffmpeg", kGoodEncoder}});
  // Each row breaks one step. The first pairs the digest of the unaltered archive with altered
  // bytes. The last three use the archive's own digest, so the checksum passes and the error comes
  // from unpacking or the trial run.
  const Case cases[] = {
      {good + "altered", sha256(good), 200,
       "The encoder download did not match its checksum, so it was not installed."},
      {good, "", 404,
       "The encoder could not be downloaded. The first export needs an internet connection; check it and try again."},
      {zip_archive({{"ffprobe", kGoodEncoder}}), "", 200, "The encoder download could not be unpacked."},
      {"not a zip", "", 200, "The encoder download could not be unpacked."},
      {zip_archive({{"ffmpeg", "#!/bin/sh\nexit 1\n"}}), "", 200,
       "The downloaded encoder does not run on this computer."},
  };
  for (const auto& c : cases) {
    LoopbackServer server(c.archive);
    server.status = c.status;
    // A new home and server for each row, so nothing from an earlier row can satisfy a later one.
    Provision p(server.url(), c.digest.empty() ? sha256(c.archive) : c.digest);
    auto r = exports::ensure_ffmpeg_path(p.state, p.config);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), c.error);
    EXPECT_FALSE(fs::exists(paths::ffmpeg_file()));
    EXPECT_FALSE(fs::exists(paths::ffmpeg_pin_file()));
    EXPECT_TRUE(p.no_install_dir());
  }
  // Only HTTPS leaves the machine.
  Provision remote("http://example.invalid/ffmpeg.zip", std::string(64, 'a'));
  // Without the loopback exception a plain http address is refused, with the same answer as having
  // no source at all.
  remote.config.source.allow_loopback_http = false;
  EXPECT_EQ(exports::ensure_ffmpeg_path(remote.state, remote.config).error(),
            "The encoder is not installed. Install the ffmpeg package and try again.");
}

TEST(EncoderProvision, CancelStopsARunningDownload) {
  std::string archive = zip_archive({{"ffmpeg", kGoodEncoder}});
  LoopbackServer server(archive);
  server.stall = true;
  Provision p(server.url(), sha256(archive));
  auto running = std::async(std::launch::async, [&] { return exports::ensure_ffmpeg_path(p.state, p.config); });
  while (server.requests.load() == 0) std::this_thread::sleep_for(10ms);
  // The server has counted a request by now, so the cancel meets a running download and not one
  // yet to start.
  exports::cancel_ffmpeg_download(p.state);
  ASSERT_EQ(running.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(running.get().error(), "The encoder download was canceled.");
  EXPECT_TRUE(p.no_install_dir());
  EXPECT_FALSE(fs::exists(paths::ffmpeg_file()));
  server.stall = false;
  exports::cancel_ffmpeg_download(p.state);  // nothing running: nothing happens
}

TEST(EncoderProvision, InstalledCopyThatNoLongerRunsIsRemoved) {
  std::string archive = zip_archive({{"ffmpeg", kGoodEncoder}});
  LoopbackServer server(archive);
  Provision p(server.url(), sha256(archive));
  ASSERT_TRUE(exports::ensure_ffmpeg_path(p.state, p.config));
  exports::ProvisionState fresh;  // as a new process would
  write_script(paths::ffmpeg_file(), "exit 1");
  // This call does more than ask: on finding that the installed program fails, it deletes both the
  // program and its pin.
  EXPECT_FALSE(exports::ffmpeg_ready(fresh, p.config));
  EXPECT_FALSE(fs::exists(paths::ffmpeg_file()));
  EXPECT_FALSE(fs::exists(paths::ffmpeg_pin_file()));
}
