// Uploads to hosted storage: which addresses and files are taken, and real
// uploads over HTTPS to the local backend's storage with its CA
// (tests/fixtures/upload_backend.mjs starts it and reads objects back).
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "assets/assets.hpp"
#include "cloud/upload.hpp"
#include "disk/paths.hpp"
#include "process/spawn.hpp"
#include "temp_home.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using json = nlohmann::json;

namespace {

const char* kRefused = "Orvane uploads only to its own storage.";

// Passed to upload_file as a function, so the store is looked up when the upload asks for it and a
// missing home shows up as that upload's error.
auto picture_store() { return assets::assets_root(); }

// Folds the result into one string, "ok" or the error text, so that a failed comparison prints the
// reason.
std::string upload(const cloud::Upload& u, const cloud::Storage& s) {
  auto r = cloud::upload_file(u, picture_store, s);
  return r ? "ok" : r.error();
}

// The peak resident size of this process so far, in KiB.
long peak_kib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    // The label is six characters long; stol skips the blanks after it and stops at the unit.
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

// The local backend through its fixture: one JSON line out per line in.
struct Backend {
  process::Child child;
  json info;

  // If the spawn fails or the first line is not JSON, info does not become an object and nothing
  // is thrown. A test has to check info.is_object() before it uses the other members.
  Backend() {
    auto c =
        process::spawn("/usr/bin/env", {"node", std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/upload_backend.mjs"},
                       {.in = process::Io::pipe, .out = process::Io::pipe, .err = process::Io::null});
    if (!c) return;
    child = *c;
    std::string first = line();
    if (!first.empty()) info = json::parse(first, nullptr, false);
  }
  ~Backend() {
    // Closing the input first gives the child an end of file, so one that reads until then can
    // finish. Waiting with the pipe still open could block for good.
    process::close_fd(child.in);
    if (child.pid > 0) (void)process::wait(child.pid);
    process::close_fd(child.out);
  }
  // Reads byte by byte so that nothing after the line break is taken from the next answer. When
  // the child has closed its output the result is what came so far, possibly empty.
  std::string line() {
    std::string out;
    char c;
    while (::read(child.out, &c, 1) == 1 && c != '\n') out += c;
    return out;
  }
  // Sends one request line and blocks until the answer line arrives. A short write gives null and
  // an unreadable answer a discarded value, neither of which matches the expected fields.
  json stored(const std::string& bucket, const std::string& name) {
    std::string ask = bucket + " " + name + "\n";
    if (::write(child.in, ask.data(), ask.size()) != static_cast<ssize_t>(ask.size())) return nullptr;
    return json::parse(line(), nullptr, false);
  }
  // Needs info to be an object, since value() throws on other JSON types.
  cloud::Storage storage() const { return {info.value("host", ""), info.value("caFile", ""), info.value("key", "")}; }
  std::string object(const std::string& bucket_path) const {
    return "https://" + info.value("host", "") + "/storage/v1/object/" + bucket_path;
  }
};

}  // namespace

TEST(Upload, OnlyItsOwnStorageObjectAddresses) {
  const std::string host = "db.example.test";
  const std::string base = "https://" + host + "/storage/v1/object/";
  struct Case {
    std::string url;
    bool allowed;
  };
  // The host must match exactly, so a port, a user part or a longer name is refused, and so is
  // plain HTTP. Below the object prefix a path must be present, without an empty first segment,
  // two dots in a row, spaces, a query or a fragment. Percent signs are refused too, so an escape
  // such as %2e cannot stand in for a dot.
  const Case cases[] = {
      {base + "pictures/4010a0e3-c0c1/ab12_C.png", true},
      {base + "proxies/p/v-1080.mp4", true},
      {base, false},
      {base + "/pictures/x.png", false},
      {base + "pictures/../x.png", false},
      {base + "pictures/a..b.png", false},
      {base + "pictures/a b.png", false},
      {base + "pictures/a%2e.png", false},
      {base + "pictures/a.png?x=1", false},
      {base + "pictures/a.png#f", false},
      {"https://" + host + "/storage/v1/objects/pictures/a.png", false},
      {"https://" + host + "/rest/v1/projects", false},
      {"http://" + host + "/storage/v1/object/pictures/a.png", false},
      {"https://" + host + ".evil.example/storage/v1/object/pictures/a.png", false},
      {"https://" + host + ":8443/storage/v1/object/pictures/a.png", false},
      {"https://user@" + host + "/storage/v1/object/pictures/a.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(cloud::upload_address_allowed(c.url, host), c.allowed) << c.url;
  // Without a configured host no address can be the program's own.
  EXPECT_FALSE(cloud::upload_address_allowed(base + "x", ""));

  // Refused before anything is looked at on disk: there is not even a home.
  TempHome home;
  ::unsetenv("HOME");
  // The pair shows the order of the checks. Both calls lack a home and name a missing file: the
  // first stops at the address, the second passes it and stops at the lookup of the store.
  EXPECT_EQ(upload({base + "pictures/a b.png", "t", "/nowhere", "image/png"}, {host, "", "k"}), kRefused);
  EXPECT_EQ(upload({base + "pictures/a.png", "t", "/nowhere", "image/png"}, {host, "", "k"}), "no HOME");
}

TEST(Upload, OnlyRegularFilesFromTheRendersAndThePictureStore) {
  TempHome home;
  // Nothing listens on port 1, so a file that is taken fails only at sending.
  const cloud::Storage closed{"127.0.0.1:1", "", "k"};
  const std::string url = "https://127.0.0.1:1/storage/v1/object/pictures/p/a.png";
  const fs::path store = *assets::assets_root();
  const fs::path proxies = paths::proxies_dir();
  write_file(store / "ab.png", "png");
  write_file(proxies / "v.mp4", "mp4");
  write_file(home.dir.path / "notes.txt", "private");
  fs::create_directories(home.dir.path / "links");
  // The two links point in opposite directions: this one lies outside and leads into the picture
  // store, the next lies among the proxies and leads out to a private file.
  fs::create_symlink(store / "ab.png", home.dir.path / "links" / "picture.png");
  fs::create_symlink(home.dir.path / "notes.txt", proxies / "escape.mp4");
  // This sibling's name begins with the store's own name, so comparing paths as plain text
  // prefixes would take its files by mistake.
  fs::create_directories(store.parent_path() / "assets-other");
  write_file(store.parent_path() / "assets-other" / "x.png", "x");

  // The leading space in an answer tells where the path goes: with it the path comes before the
  // text, without it after.
  struct Case {
    fs::path path;
    std::string answer;  // "sent" for files that pass every check
  };
  const Case cases[] = {
      {store / "ab.png", "sent"},
      {proxies / "v.mp4", "sent"},
      {home.dir.path / "links" / "picture.png", "sent"},  // the canonical path counts
      {store / ".." / "assets" / "ab.png", "sent"},
      {home.dir.path / "notes.txt", " is not a file Orvane uploads."},
      {proxies / "escape.mp4", " is not a file Orvane uploads."},
      {store.parent_path() / "assets-other" / "x.png", " is not a file Orvane uploads."},
      {store, "nothing to upload at "},
      {store / "missing.png", "nothing to upload at "},
      {"", "nothing to upload at "},
  };
  for (const auto& c : cases) {
    std::string got = upload({url, "t", c.path.string(), "image/png"}, closed);
    if (c.answer == "sent") {
      // The connection is refused at port 1, so this prefix proves the file got past the checks
      // and sending was tried.
      EXPECT_TRUE(got.starts_with("upload failed: ")) << c.path << ": " << got;
    } else if (c.answer.starts_with(" ")) {
      EXPECT_EQ(got, c.path.string() + c.answer);
    } else {
      EXPECT_EQ(got, c.answer + c.path.string());
    }
  }
}

TEST(Upload, CleansHeaderValues) {
  // Line breaks would start a new header, so they go, along with the quote, the tab, DEL and the
  // control characters U+0085 and U+009F, which take two bytes each in UTF-8.
  EXPECT_EQ(cloud::sanitize_header_value("abc\r\nx-upsert: false\"\t\x7f\xc2\x85\xc2\x9f tail"),
            "abcx-upsert: false tail");
  // U+00A0 comes right after that control range and stays, as does the accented letter, so bytes
  // above 0x7f are not dropped one by one.
  EXPECT_EQ(cloud::sanitize_header_value("caf\xc3\xa9 \xc2\xa0ok"), "caf\xc3\xa9 \xc2\xa0ok");
}

TEST(Upload, ToTheLocalBackendOverHttps) {
  TempHome home;
  Backend backend;
  ASSERT_TRUE(backend.info.is_object()) << "the local backend did not start";
  const auto storage = backend.storage();
  const std::string project = backend.info["projectId"];
  const std::string token = backend.info["token"];
  const fs::path store = *assets::assets_root();
  std::string bytes(200000, '\0');
  // A fixed pattern that repeats after 251 bytes: index 0 gives 0, index 1 gives 7919 % 251 = 138
  // and index 2 gives 25.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7919 % 251);
  write_file(store / "c0ffee.png", bytes);
  const std::string name = project + "/c0ffee.png";

  // A token with a line break and quotes arrives cleaned and still signs the upload in.
  EXPECT_EQ(
      upload({backend.object("pictures/" + name), "\"" + token + "\r\n", (store / "c0ffee.png").string(), "image/png"},
             storage),
      "ok");
  json stored = backend.stored("pictures", name);
  EXPECT_EQ(stored["size"], bytes.size());
  EXPECT_EQ(stored["mimetype"], "image/png");
  const std::string first_sha = stored.value("sha256", "");

  // The same object again replaces it (x-upsert).
  write_file(store / "c0ffee.png", "second");
  EXPECT_EQ(upload({backend.object("pictures/" + name), token, (store / "c0ffee.png").string(), "image/webp"}, storage),
            "ok");
  stored = backend.stored("pictures", name);
  EXPECT_EQ(stored["size"], 6);
  EXPECT_EQ(stored["mimetype"], "image/webp");
  // Size and type could change without the content; the differing hash shows that the stored bytes
  // were replaced.
  EXPECT_NE(stored.value("sha256", ""), first_sha);

  // The server's own JSON answer is the error: no token, a conflict.
  std::string unsigned_in =
      upload({backend.object("pictures/" + name), "", (store / "c0ffee.png").string(), "image/png"}, storage);
  EXPECT_TRUE(unsigned_in.starts_with("upload failed: {")) << unsigned_in;
  // Unlike the pictures above, a second upload to the same name in this bucket is answered with an
  // error, so the one name is used twice on purpose.
  const std::string clip = "source-clips/" + project + "/once.webp";
  EXPECT_EQ(upload({backend.object(clip), token, (store / "c0ffee.png").string(), "image/webp"}, storage), "ok");
  std::string again = upload({backend.object(clip), token, (store / "c0ffee.png").string(), "image/webp"}, storage);
  ASSERT_TRUE(again.starts_with("upload failed: {")) << again;
  // What follows the prefix must parse as a whole, so the server's answer was neither cut short
  // nor mixed with other text.
  EXPECT_TRUE(json::accept(again.substr(std::string("upload failed: ").size()))) << again;

  // Without the backend's CA the certificate is not trusted.
  std::string untrusted =
      upload({backend.object("pictures/" + name), token, (store / "c0ffee.png").string(), "image/png"},
             {storage.host, "", storage.key});
  EXPECT_TRUE(untrusted.starts_with("upload failed: ")) << untrusted;
  EXPECT_NE(untrusted.find("certificate"), std::string::npos) << untrusted;

  // 300 MB streamed from the descriptor: this process stays far below the file's size. (The local
  // backend stops reading past its own body limit.)
  const fs::path big = store / "big.mp4";
  { std::ofstream(big, std::ios::binary); }
  // Extends the empty file to 314572800 bytes without writing them from this process, so making
  // the file does not raise the memory peak measured next.
  fs::resize_file(big, 300ull << 20);
  // The peak never falls, so the difference below is what the upload added. The limit of 64 << 10
  // KiB is 64 MiB, far less than a copy of the file would need.
  long before = peak_kib();
  (void)upload({backend.object("pictures/" + project + "/big.mp4"), token, big.string(), "video/mp4"}, storage);
  long grown = peak_kib() - before;
  EXPECT_LT(grown, 64 << 10) << "peak resident size grew by " << grown << " KiB";
}
