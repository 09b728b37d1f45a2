/*
 * Tests the asset store directly and then through the command dispatcher. Each store test points
 * the process environment at a fresh temporary home, so the store starts out empty and its folder
 * can be listed to see exactly what was written. The command tests turn the dispatcher's callback
 * into a blocking call. Since the environment belongs to the whole process, these tests must not
 * run side by side in one process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "assets/assets.hpp"
#include "commands/dispatch.hpp"
#include "test_support.hpp"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Has the shape of a SHA-256 digest in hex, 64 lowercase digits, without being the digest of
// anything stored.
const std::string kHex = std::string(64, 'a');

// Must be constructed before any call into the store, because its constructor sets the variables
// that place the store under the temporary home.
struct Store {
  TempDir home;
  fs::path dir;
  Store() {
    ::setenv("HOME", home.path.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.path / "data").c_str(), 1);
    dir = home.path / "data/Orvane/assets";
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    // The folder need not exist until something is stored; iterating a missing one would throw.
    if (!fs::exists(dir)) return out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// The state, pool and context are static, so the calls in this process share them. `get()` blocks
// until the callback is called, so `call` must carry a name that the dispatcher accepts.
Result<commands::Reply> run(commands::CommandCall call) {
  static ManagedState state;
  static commands::WorkerPool pool{2};
  static commands::CommandContext ctx{state, pool, nullptr};
  std::promise<Result<commands::Reply>> p;
  auto f = p.get_future();
  commands::dispatch_command(std::move(call), ctx, [&](Result<commands::Reply> r) { p.set_value(std::move(r)); });
  return f.get();
}

}  // namespace

TEST(AssetNames, OnlyDigestDotKnownExtensionPasses) {
  struct Case {
    std::string name;
    std::string error;
  };
  // The refused names each break one part of the rule: uppercase digits, an uppercase or unlisted
  // extension, a trailing suffix, or 63 digits instead of 64. The `../` case has 3 + 61 = 64
  // characters before the extension, so a length test alone would let it through.
  const Case cases[] = {
      {kHex + ".png", ""},
      {kHex + ".jpeg", ""},
      {kHex + ".webp", ""},
      {kHex, "asset: no extension"},
      {"", "asset: no extension"},
      {std::string(64, 'A') + ".png", "asset: bad name " + std::string(64, 'A') + ".png"},
      {kHex + ".PNG", "asset: bad name " + kHex + ".PNG"},
      {kHex + ".svg", "asset: bad name " + kHex + ".svg"},
      {kHex + ".png.part-12", "asset: bad name " + kHex + ".png.part-12"},
      {std::string(63, 'a') + ".png", "asset: bad name " + std::string(63, 'a') + ".png"},
      {"../" + std::string(61, 'a') + ".png", "asset: bad name ../" + std::string(61, 'a') + ".png"},
      {"x.png", "asset: bad name x.png"},
  };
  for (const auto& c : cases) {
    auto r = assets::check_name(c.name);
    EXPECT_EQ(r ? "" : r.error(), c.error) << c.name;
  }
}

TEST(AssetStore, StoresByDigestOnceAndReadsBack) {
  Store s;
  auto bytes = bytes_of("\x89PNG fake picture");
  auto name = assets::put(bytes, "PNG");
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(*name, assets::sha256_hex(bytes) + ".png");
  // The published SHA-256 test vector for "abc". The line above uses the same function on both
  // sides of the store, so only this one shows that the digest itself is right.
  EXPECT_EQ(assets::sha256_hex(bytes_of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The same bytes under a differently cased extension give the same name, and the listing below
  // shows a single file.
  EXPECT_EQ(assets::put(bytes, "png").value(), *name);
  EXPECT_EQ(s.files(), std::vector<std::string>{*name});
  EXPECT_EQ(assets::read(*name).value(), bytes);
  EXPECT_EQ(assets::path_of(*name).value(), (s.dir / *name).string());
  EXPECT_EQ(assets::put(bytes, "svg").error(), "asset: unsupported type .svg");
  EXPECT_EQ(assets::put(bytes, "").error(), "asset: unsupported type .");

  const std::string absent = std::string(64, 'b') + ".jpg";
  EXPECT_EQ(assets::read(absent).error(), "asset " + absent + ": No such file or directory");
  EXPECT_EQ(assets::path_of(absent).error(), "asset " + absent + " is not stored here");
  EXPECT_EQ(assets::read(kHex).error(), "asset: no extension");
  // An invalid name such as `x.png` is listed as missing and does not fail the whole call; the
  // order asked for is kept.
  EXPECT_EQ(assets::missing({*name, absent, "x.png"}).value(), (std::vector<std::string>{absent, "x.png"}));
}

TEST(AssetStore, ParallelPutsOfTheSameBytesLeaveOneWholeFile) {
  Store s;
  std::vector<std::uint8_t> big(4 << 20);
  // Fills 4 MiB with a repeatable, scattered pattern, so that a torn or misplaced write would show
  // in the final comparison. For example, index 1 gives 2654435761 >> 13 = 324027, whose low byte
  // is 187.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  std::vector<std::future<Result<std::string>>> puts;
  // `std::launch::async` forces real threads. The futures are declared after `big` and wait in
  // their destructors, so the bytes outlive every put even when an assertion returns early.
  for (int i = 0; i < 8; ++i) puts.push_back(std::async(std::launch::async, [&] { return assets::put(big, "jpg"); }));
  std::string expected = assets::sha256_hex(big) + ".jpg";
  for (auto& p : puts) {
    auto r = p.get();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, expected);
  }
  // Exactly one name also proves that no temporary file was left behind by the seven other puts.
  EXPECT_EQ(s.files(), std::vector<std::string>{expected});
  EXPECT_EQ(assets::read(expected).value(), big);
}

TEST(AssetStore, WithoutHomeThereIsNoStore) {
  Store s;
  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(assets::assets_root().error(), "no HOME");
  EXPECT_EQ(assets::put(bytes_of("x"), "png").error(), "no HOME");
  // Even an empty list fails, so the store's folder is resolved before the names are looked at.
  EXPECT_EQ(assets::missing({}).error(), "no HOME");
  // A file where the folder should be cannot become the store.
  ::setenv("HOME", s.home.path.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (s.home.path / "data").c_str(), 1);
  fs::create_directories(s.home.path / "data/Orvane");
  std::ofstream(s.home.path / "data/Orvane/assets") << "x";
  auto r = assets::put(bytes_of("x"), "png");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("create assets dir: ")) << r.error();
}

TEST(AssetCommands, HeadersBodiesAndRawAnswers) {
  Store s;
  auto put = [](commands::CommandCall c) {
    c.name = "asset_put";
    return run(std::move(c));
  };
  // Both the header and the raw body are wrong here, and the header is the one reported: it is
  // checked first.
  EXPECT_EQ(put({"", commands::json::object(), {}, "main"}).error(), "asset_put: missing ext header");
  // A control character makes the header value unusable, which is reported as if the header were
  // absent.
  EXPECT_EQ(put({"", commands::Bytes{1}, {{"ext", "p\x01ng"}}, "main"}).error(), "asset_put: missing ext header");
  EXPECT_EQ(put({"", commands::json::object(), {{"ext", "png"}}, "main"}).error(), "asset_put: expected raw body");
  auto name = put({"", commands::Bytes{1, 2, 3}, {{"ext", "GIF"}}, "main"});
  ASSERT_TRUE(name) << name.error();
  std::string stored = std::get<commands::json>(*name).get<std::string>();
  EXPECT_TRUE(stored.ends_with(".gif"));

  auto read = run({"asset_read", commands::json{{"name", stored}}, {}, "main"});
  ASSERT_TRUE(read);
  // Bytes come back as a raw reply, while the other asset commands here answer with JSON.
  EXPECT_EQ(std::get<commands::RawReply>(*read).bytes, (commands::Bytes{1, 2, 3}));
  auto path = run({"asset_path", commands::json{{"name", stored}}, {}, "main"});
  EXPECT_EQ(std::get<commands::json>(*path), (s.dir / stored).string());
  auto missing = run({"asset_missing", commands::json{{"names", {stored, "x.png"}}}, {}, "main"});
  EXPECT_EQ(std::get<commands::json>(*missing), commands::json::array({"x.png"}));
  EXPECT_EQ(run({"asset_missing", commands::json{{"names", "x.png"}}, {}, "main"}).error(),
            "invalid args `names` for command `asset_missing`: invalid type: string \"x.png\", expected a sequence");
}
