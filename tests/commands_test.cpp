/*
 * Tests how commands are looked up, where they run and how their arguments are refused. The
 * dispatch tests send calls through a fixture that waits for the callback, while the argument
 * tests call the decoders directly on hand-built calls. The refusal messages are compared word for
 * word, so changing their wording breaks these tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "commands/args.hpp"
#include "commands/dispatch.hpp"
#include "exports/export_state.hpp"
#include "splash/splash.hpp"

using namespace orvane;
using namespace orvane::commands;

namespace {

// The two helpers differ only in the payload, JSON or raw bytes; both send no headers and use the
// window label "main".
CommandCall call(std::string name, json args) { return {std::move(name), std::move(args), {}, "main"}; }
CommandCall raw_call(std::string name, Bytes bytes) { return {std::move(name), std::move(bytes), {}, "main"}; }

struct Fixture {
  ManagedState state;
  WorkerPool pool{2};
  CommandContext ctx{state, pool, nullptr};
  // The splash state must be registered before `app_ready` is sent, since the tests look it up
  // afterwards and use the pointer without a null check.
  Fixture() { state.manage<splash::Splash>(); }

  std::optional<Result<Reply>> run(CommandCall c) {
    std::promise<Result<Reply>> p;
    auto f = p.get_future();
    // An empty optional means the dispatcher declined the name. Returning here matters, because
    // waiting on the future would block if the callback is not called.
    if (!dispatch_command(std::move(c), ctx, [&](Result<Reply> r) { p.set_value(std::move(r)); })) return std::nullopt;
    return f.get();
  }
};

}  // namespace

TEST(Dispatch, NamesOutsideTheCatalogueAreDeclined) {
  Fixture fx;
  // Near misses: wrong case, a missing last letter, a trailing space, an empty name and a
  // plugin-style name. Lookup must be exact, with no trimming or case folding.
  for (const char* name : {"MACOS_VERSION", "macos_versio", "Macos_version", "app_ready ", "", "plugin:app|version"}) {
    EXPECT_FALSE(fx.run(call(name, json::object()))) << name;
  }
  EXPECT_EQ(not_found("macos_versio"), "Command macos_versio not found");
}

TEST(Dispatch, ShellCommandsAnswerWhateverTheyAreSent) {
  Fixture fx;
  auto ready = fx.run(call("app_ready", json::object()));
  // There are two layers to test: the optional says that the command was known, the result inside
  // it that the command succeeded. Only then may `**ready` be read.
  ASSERT_TRUE(ready && *ready);
  EXPECT_EQ(std::get<json>(**ready), nullptr);
  EXPECT_TRUE(fx.state.try_get<splash::Splash>()->finished);
  // A second call still answers null.
  EXPECT_EQ(std::get<json>(**fx.run(call("app_ready", json::object()))), nullptr);
  // The payload is raw bytes here and a JSON array below, although neither command takes
  // arguments: an unexpected payload must not make them fail.
  auto installable = fx.run(raw_call("update_installable", {1, 2}));
  ASSERT_TRUE(installable && *installable);
  EXPECT_TRUE(std::get<json>(**installable).is_boolean());
  auto version = fx.run(call("macos_version", json::array()));
  ASSERT_TRUE(version && *version);
  // Null is accepted as well as text, so the test does not depend on the system it runs on.
  EXPECT_TRUE(std::get<json>(**version).is_string() || std::get<json>(**version).is_null());
}

TEST(Dispatch, AHeldReadySignalCountsOnlyWhenTheTestMarksIt) {
  Fixture fx;
  auto* launch = fx.state.try_get<splash::Splash>();
  // With the hold set, a plain `app_ready` is still answered but leaves the splash unfinished. The
  // same command with the test header then finishes it.
  launch->page_ready_held = true;
  ASSERT_TRUE(fx.run(call("app_ready", json::object())));
  EXPECT_FALSE(launch->finished);
  CommandCall marked = call("app_ready", json::object());
  marked.headers[std::string(splash::kTestReadyHeader)] = "1";
  ASSERT_TRUE(fx.run(marked));
  EXPECT_TRUE(launch->finished);
}

TEST(Dispatch, TaskCommandsRunOnThePoolWithoutHoldingUpMainOnes) {
  // A slow job on the pool (as a long file search would be) must not delay a main command.
  Fixture fx;
  std::promise<void> release;
  // A shared future can be copied into both jobs, so that one `set_value` lets them all go.
  auto released = release.get_future().share();
  // Two jobs fill the fixture's two threads. If the pool grows, this count must grow with it, or a
  // free thread would hide the fault being tested for.
  for (int i = 0; i < 2; ++i) fx.pool.spawn([released] { released.wait(); });
  // Answered while every pool thread is still held: it never waited for one.
  auto r = fx.run(call("macos_version", json::object()));
  // An expectation, not an assertion: the test must go on to the release below even when this
  // fails, or the pool's threads would stay blocked.
  EXPECT_TRUE(r && *r);
  release.set_value();
}

// One row of the refusal table: `decode` reads the arguments in a fixed order and returns the
// first failure, which is compared with `error`.
struct ArgCase {
  const char* label;
  CommandCall call;
  std::function<Status(const CommandCall&)> decode;
  std::string error;  // empty: decodes
};

TEST(Args, RefusalTexts) {
  auto revision = [](const CommandCall& c) -> Status {
    // The order of the keys decides which one is reported. With only `projectId` sent, both
    // `revId` and `json` are missing, and the message names `revId`.
    for (auto key : {"projectId", "revId", "json"}) {
      if (auto v = arg_text(c, key); !v) return fail(v.error());
    }
    return {};
  };
  auto pdf = [](const CommandCall& c) -> Status {
    if (auto v = arg_text(c, "b64"); !v) return fail(v.error());
    if (auto v = arg_bool(c, "pdf"); !v) return fail(v.error());
    return {};
  };
  // An optional argument may be absent or null, but a value of the wrong type is still an error,
  // as the row with the number 5 shows.
  auto label = [](const CommandCall& c) -> Status {
    auto v = arg_opt_text(c, "label");
    if (!v) return fail(v.error());
    return {};
  };
  auto path = [](const CommandCall& c) -> Status {
    auto v = arg_text(c, "path");
    if (!v) return fail(v.error());
    return {};
  };
  // Covers the numeric limits: -1 is refused, and so is 4294967296, one more than the largest
  // 32-bit unsigned value. A list is checked element by element, so the 3 after "png" is what the
  // message names.
  auto sizes = [](const CommandCall& c) -> Status {
    if (auto v = arg_u32(c, "width"); !v) return fail(v.error());
    if (auto v = arg_text_list(c, "formats"); !v) return fail(v.error());
    if (auto v = arg_opt_u32(c, "frames"); !v) return fail(v.error());
    return {};
  };
  std::vector<ArgCase> cases = {
      {"missing revId", call("save_revision", {{"projectId", "p"}, {"json", "{}"}}), revision,
       "invalid args `revId` for command `save_revision`: command save_revision missing required key revId"},
      {"first missing key wins", call("save_revision", {{"projectId", "p"}}), revision,
       "invalid args `revId` for command `save_revision`: command save_revision missing required key revId"},
      {"all present, extra ignored",
       call("save_revision", {{"projectId", "p"}, {"revId", "r"}, {"json", "{}"}, {"x", 1}}), revision, ""},
      {"pdf as text", call("recognize_text", {{"b64", "AA=="}, {"pdf", "yes"}}), pdf,
       "invalid args `pdf` for command `recognize_text`: invalid type: string \"yes\", expected a boolean"},
      {"label absent", call("rename_revision", json::object()), label, ""},
      {"label null", call("rename_revision", {{"label", nullptr}}), label, ""},
      {"label a number", call("rename_revision", {{"label", 5}}), label,
       "invalid args `label` for command `rename_revision`: invalid type: integer `5`, expected a string"},
      {"bytes payload", raw_call("read_file", {1, 2, 3}), path,
       "invalid args `path` for command `read_file`: command read_file expected a value for key path but the IPC call "
       "used a bytes payload"},
      {"negative width", call("begin_export", {{"width", -1}, {"formats", {"png"}}}), sizes,
       "invalid args `width` for command `begin_export`: invalid value: integer `-1`, expected u32"},
      {"width too large", call("begin_export", {{"width", 4294967296ull}, {"formats", {"png"}}}), sizes,
       "invalid args `width` for command `begin_export`: invalid value: integer `4294967296`, expected u32"},
      {"list with a number", call("begin_export", {{"width", 8}, {"formats", {"png", 3}}}), sizes,
       "invalid args `formats` for command `begin_export`: invalid type: integer `3`, expected a string"},
      {"optional frames null", call("begin_export", {{"width", 8}, {"formats", json::array()}, {"frames", nullptr}}),
       sizes, ""},
      {"frames a float", call("begin_export", {{"width", 8}, {"formats", json::array()}, {"frames", 1.5}}), sizes,
       "invalid args `frames` for command `begin_export`: invalid type: floating point `1.5`, expected u32"},
  };
  for (const auto& c : cases) {
    auto r = c.decode(c.call);
    if (c.error.empty()) {
      // The error text is read only when decoding failed; a result that holds a value has none to
      // give.
      EXPECT_TRUE(r) << c.label << ": " << (r ? "" : r.error());
    } else {
      // Asserted, because reading the error of a successful result on the next line would not be
      // valid. A failure here ends the test and skips the remaining rows.
      ASSERT_FALSE(r) << c.label;
      EXPECT_EQ(r.error(), c.error) << c.label;
    }
  }
}

TEST(Args, HeadersCountOnlyWhenVisibleAscii) {
  CommandCall c = raw_call("asset_put", {1});
  // A delete character (0x7f) and the two UTF-8 bytes of an accented letter make a value unusable,
  // while a tab inside the text is allowed. An unusable value reads the same as a missing header.
  c.headers = {{"ext", "png"}, {"index", "1\x7f"}, {"session", "a\tb"}, {"bad", "caf\xc3\xa9"}};
  EXPECT_EQ(header(c, "ext"), "png");
  // Header names match without regard to case, unlike command names.
  EXPECT_EQ(header(c, "EXT"), "png");
  EXPECT_EQ(header(c, "index"), std::nullopt);
  EXPECT_EQ(header(c, "session"), "a\tb");
  EXPECT_EQ(header(c, "bad"), std::nullopt);
  EXPECT_EQ(header(c, "missing"), std::nullopt);
}
