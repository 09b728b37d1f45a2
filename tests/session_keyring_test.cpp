// The signed-in session's keyring commands through orvane-call, one process per
// run of the application: a real gnome-keyring in a private session bus, and no
// keyring at all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_support.hpp"
#include "temp_home.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace orvane;

namespace {

const std::string kTool = std::string(ORVANE_BINARY_DIR) + "/orvane-call";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Unlocks (or first creates) the login keyring under `home` in a bus of its
// own, then runs the calls; the bus and the keyring end with the run. The
// calls wait until the keyring holds its name on the bus: asked before that,
// the bus starts a second keyring of its own, which also writes to the output.
std::vector<std::string> run_with_keyring(const fs::path& home, const std::string& calls) {
  const std::string script =
      "eval \"$(printf pw | gnome-keyring-daemon --unlock --components=secrets)\" >/dev/null"
      " && gdbus wait --session --timeout 60 org.freedesktop.secrets && exec \"$0\" -";
  auto r =
      run_program({"env", "-u", "DISPLAY", "-u", "XDG_RUNTIME_DIR", "HOME=" + home.string(),
                   "XDG_DATA_HOME=" + (home / "data").string(), "dbus-run-session", "--", "bash", "-c", script, kTool},
                  calls);
  return lines_of(r.out);
}

// No bus at all, and no display to start one from.
std::vector<std::string> run_without_keyring(const fs::path& home, const std::string& calls) {
  auto r = run_program({"env", "-u", "DISPLAY", "HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
                        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string(), kTool, "-"},
                       calls);
  return lines_of(r.out);
}

// One whole walk of `root`: whether a regular file holds `text`, or nothing when an entry vanished under the walk.
std::optional<bool> walk_for(const fs::path& root, const std::string& text) {
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind) && slurp_file(it->path()).find(text) != std::string::npos) return true;
  }
  if (ec) return std::nullopt;
  return false;
}

// The keyring daemon outlives its bus for a moment and removes its own folders as it goes, so a walk can meet an
// entry that is gone; such a walk is made again until one sees the whole tree.
bool any_file_holds(const fs::path& root, const std::string& text) {
  if (!fs::exists(root)) return false;
  // A guard against a tree that never settles, not a pace.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < give_up) {
    if (auto found = walk_for(root, text)) return *found;
    std::this_thread::yield();
  }
  ADD_FAILURE() << "no walk of " << root << " saw the whole tree within a minute";
  return true;
}

const std::string kSession = R"({"access_token":"eyJ.access","refresh_token":"r3fr3sh-9d1c","user":{"id":"u1"}})";

std::string write_call(const std::string& value) {
  return "secret_write " + json{{"key", "sb-auth-token"}, {"value", value}}.dump() + "\n";
}

const std::string kRead = "secret_read {\"key\":\"sb-auth-token\"}\n";
const std::string kRemove = "secret_write {\"key\":\"sb-auth-token\",\"value\":null}\n";

}  // namespace

TEST(SessionKeyring, KeepsTheSessionAcrossRestartsUntilSignOut) {
  TempDir home;
  auto first = run_with_keyring(home.path, write_call(kSession) + kRead);
  ASSERT_EQ(first.size(), 2u) << ::testing::PrintToString(first);
  EXPECT_EQ(json::parse(first[0]), json({{"persistent", true}}));
  EXPECT_EQ(json::parse(first[1]), json({{"persistent", true}, {"value", kSession}}));

  // The next start reads it back; signing out removes it for good.
  auto second = run_with_keyring(home.path, kRead + kRemove + kRead);
  ASSERT_EQ(second.size(), 3u) << ::testing::PrintToString(second);
  EXPECT_EQ(json::parse(second[0]), json({{"persistent", true}, {"value", kSession}}));
  EXPECT_EQ(json::parse(second[1]), json({{"persistent", true}}));
  EXPECT_EQ(json::parse(second[2]), json({{"persistent", true}, {"value", nullptr}}));
  auto third = run_with_keyring(home.path, kRead);
  ASSERT_EQ(third.size(), 1u) << ::testing::PrintToString(third);
  EXPECT_EQ(json::parse(third[0]), json({{"persistent", true}, {"value", nullptr}}));
}

TEST(SessionKeyring, NeverLeavesTheRefreshTokenReadableOnDisk) {
  TempDir home;
  auto out = run_with_keyring(home.path, write_call(kSession));
  ASSERT_EQ(out.size(), 1u) << ::testing::PrintToString(out);
  EXPECT_EQ(json::parse(out[0]), json({{"persistent", true}}));
  EXPECT_TRUE(fs::exists(home.path / "data" / "keyrings"));
  EXPECT_FALSE(any_file_holds(home.path, "r3fr3sh-9d1c"));
}

TEST(SessionKeyring, WithoutAKeyringKeepsTheSessionForThisRunOnly) {
  TempDir home;
  auto run =
      run_without_keyring(home.path, write_call(kSession) + kRead + kRemove + kRead + write_call("again") + kRead);
  ASSERT_EQ(run.size(), 6u);
  EXPECT_EQ(json::parse(run[0]), json({{"persistent", false}}));
  EXPECT_EQ(json::parse(run[1]), json({{"persistent", false}, {"value", kSession}}));
  EXPECT_EQ(json::parse(run[2]), json({{"persistent", false}}));
  EXPECT_EQ(json::parse(run[3]), json({{"persistent", false}, {"value", nullptr}}));
  EXPECT_EQ(json::parse(run[5]), json({{"persistent", false}, {"value", "again"}}));
  EXPECT_FALSE(any_file_holds(home.path, "r3fr3sh-9d1c"));

  auto next = run_without_keyring(home.path, kRead);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(json::parse(next[0]), json({{"persistent", false}, {"value", nullptr}}));
}
