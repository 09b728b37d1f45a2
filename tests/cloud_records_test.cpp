// Cloud link and legal record files through the real catalogue, in a
// temporary home.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include "commands/dispatch.hpp"
#include "disk/paths.hpp"
#include "temp_home.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::commands;

namespace {

// Runs commands and waits for each answer. The context is declared last because it is built from
// the state and the pool, and so it is also destroyed before them.
struct Host {
  ManagedState state;
  WorkerPool pool{1};
  CommandContext ctx{state, pool, nullptr};

  // The answer as JSON, or the error text as a JSON string prefixed "error: ".
  json run(std::string name, json args = json::object()) {
    // The callback may run on a pool thread; the future carries its answer back to the test's
    // thread. A name outside the catalogue fails the expectation inside this call.
    std::promise<Result<Reply>> p;
    auto f = p.get_future();
    EXPECT_TRUE(dispatch_command({std::move(name), std::move(args), {}, "main"}, ctx,
                                 [&](Result<Reply> r) { p.set_value(std::move(r)); }));
    auto r = f.get();
    if (!r) return "error: " + r.error();
    return std::get<json>(*r);
  }
};

// Strings come back without quotes and other values as JSON text, so one string column can hold
// both. A JSON null and the string "null" therefore look alike.
std::string text_of(const json& j) { return j.is_string() ? j.get<std::string>() : j.dump(); }

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type and keeps the permission and special bits. If `stat` fails, the
  // zeroed struct gives 0, which matches no expected mode.
  return st.st_mode & 07777;
}

}  // namespace

TEST(CloudLinks, WriteReadAndRemoveWithEveryRefusalInOrder) {
  TempHome home;
  Host host;
  // Asked for only after the temporary home is in place, because the path depends on it.
  const fs::path cloud = paths::cloud_dir();
  struct Case {
    const char* command;
    json args;
    std::string answer;  // text_of the answer, or its prefix when ending in "…"
  };
  // The rows run in order against one home and build on each other: `p1` reads as null until it is
  // written, then as the text last written. In the fourth row both the id and the JSON are bad,
  // and the JSON error is the one expected.
  const Case cases[] = {
      // The id is tested before the folder exists, and the JSON before the id.
      {"read_cloud_link", {{"projectId", "../p"}}, "error: invalid project id"},
      {"read_cloud_link", {{"projectId", ""}}, "error: invalid project id"},
      {"write_cloud_link", {{"projectId", "a/b"}, {"json", "{}"}}, "error: invalid project id"},
      {"write_cloud_link", {{"projectId", ".."}, {"json", "{"}}, "error: bad cloud link: …"},
      {"read_cloud_link", {{"projectId", "p1"}}, "null"},
      {"write_cloud_link", {{"projectId", "p1"}, {"json", "[]"}}, "null"},
      {"read_cloud_link", {{"projectId", "p1"}}, "[]"},
      {"write_cloud_link", {{"projectId", "p1"}, {"json", " {\"projectId\": \"h1\"}\n"}}, "null"},
      {"read_cloud_link", {{"projectId", "p1"}}, " {\"projectId\": \"h1\"}\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    std::string got = text_of(host.run(c.command, c.args));
    std::string want = c.answer;
    if (want.ends_with("…")) {
      // The ellipsis takes several bytes in UTF-8, so its size is computed, not assumed to be 1.
      // What remains is the prefix, and the answer must be longer than it, so an error without any
      // detail fails.
      want.resize(want.size() - std::string("…").size());
      EXPECT_TRUE(got.starts_with(want) && got.size() > want.size()) << c.command << " " << c.args << ": " << got;
    } else {
      EXPECT_EQ(got, want) << c.command << " " << c.args;
    }
    // The first four rows are the refusals; a refused call must not even create the cloud folder.
    if (i < 4) {
      EXPECT_FALSE(fs::exists(cloud)) << "after " << c.command << " " << c.args;
    }
  }
  // The leading space and the final newline show that the text is stored as sent, not parsed and
  // written out again.
  EXPECT_EQ(slurp_file(cloud / "p1.json"), " {\"projectId\": \"h1\"}\n");

  // Deleting the production removes its link; a second removal is no error.
  EXPECT_EQ(host.run("delete_project", {{"id", "p1"}}), nullptr);
  EXPECT_FALSE(fs::exists(cloud / "p1.json"));
  EXPECT_EQ(host.run("delete_project", {{"id", "p1"}}), nullptr);

  // Asking for the folder also creates it, which the last check confirms.
  json proxies = host.run("proxy_dir");
  EXPECT_EQ(proxies, (cloud / "proxies").string());
  EXPECT_TRUE(fs::is_directory(cloud / "proxies"));
}

TEST(CloudLinks, WithoutHomeNothingIsWritten) {
  TempHome home;
  ::unsetenv("HOME");
  Host host;
  EXPECT_EQ(host.run("read_cloud_link", {{"projectId", "p1"}}), "error: no HOME");
  EXPECT_EQ(host.run("write_legal_acceptance", {{"json", "{}"}}), "error: no HOME");
  EXPECT_EQ(host.run("proxy_dir"), "error: no HOME");
}

TEST(LegalRecord, KeptPrivateAndWholeOverAnOlderFile) {
  TempHome home;
  Host host;
  const fs::path legal = paths::legal_file();
  EXPECT_EQ(host.run("read_legal_acceptance"), nullptr);
  // The JSON is cut off after the colon, so it does not parse. It must be refused before anything
  // reaches the disk, as the next check shows.
  EXPECT_TRUE(text_of(host.run("write_legal_acceptance", {{"json", "{\"accounts\":"}}))
                  .starts_with("error: bad legal acceptance: "));
  EXPECT_FALSE(fs::exists(legal));

  // An older file that others can read is the hard case: the write has to end with mode 0600, not
  // keep the 0644 already there.
  write_file(legal, "{\"accounts\":{}}");
  ::chmod(legal.c_str(), 0644);
  const std::string record =
      R"({"accounts":{"local":{"terms":"1.16","privacy":"1.25","acceptedAt":1,"appVersion":"0.1.4"}}})";
  EXPECT_EQ(host.run("write_legal_acceptance", {{"json", record}}), nullptr);
  EXPECT_EQ(mode_of(legal), 0600u);
  EXPECT_EQ(host.run("read_legal_acceptance"), record);
  // No temporary is left beside it.
  std::size_t files = 0;
  // Adds 1 for each regular file and 0 for anything else, so a total of 1 means only the record
  // itself.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(legal.parent_path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(LegalRecord, AFailedReadOrWriteNamesItsStep) {
  TempHome home;
  Host host;
  const fs::path legal = paths::legal_file();
  // A folder in its place: the temporary is written, the rename fails.
  fs::create_directories(legal / "inside");
  json r = host.run("write_legal_acceptance", {{"json", "{}"}});
  EXPECT_TRUE(text_of(r).starts_with("error: write legal acceptance: ")) << r;
  // The folder and its contents survive the failed write.
  EXPECT_TRUE(fs::is_directory(legal / "inside"));
  EXPECT_TRUE(text_of(host.run("read_legal_acceptance")).starts_with("error: read legal acceptance: "));
  // The folder standing in for the record is the only entry left, so the temporary was cleaned up
  // after the failed rename.
  EXPECT_EQ(std::distance(fs::directory_iterator(legal.parent_path()), fs::directory_iterator()), 1);
}
