/*
 * Exercises a render session from begin through write to finish or abort, with fake writers for
 * some formats and, for those that need ffmpeg, the real program or a small script in its place. A
 * Fixture owns the ExportState together with the log, clock, holds and output folder it works
 * with. Frames pass through a queue to the writers and the encoder, which fill partial files or
 * folders that finish moves into place. The tests therefore look at error texts, at what is left
 * in the output folder and at whether a child process remains. The later ones cover the folder
 * swap, the frame pool, and frames that arrive in slices, directly or as request bodies through
 * the command dispatcher.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

#include "commands/dispatch.hpp"
#include "export_support.hpp"
#include "exports/export_state.hpp"
#include "exports/names.hpp"
#include "frames/frame_pool.hpp"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;
using exports::BeginRequest;
using exports::ExportState;

namespace {

// Records what a writer was given; writes one file into its partial folder.
struct WriterLog {
  // Holds the shared buffers themselves, not copies of their bytes, so tests can compare addresses
  // as well as contents.
  std::vector<FrameBytes> frames;
  int finished = 0, aborted = 0;
  // Compared with the number of frames logged by all writers together, not by one writer, so the
  // value depends on how many writers share the log.
  std::optional<std::uint32_t> fail_write_at;
  bool fail_finish = false;
  std::vector<dpx::SequenceSpec> sequence_specs;
  std::vector<prores_avf::Spec> prores_specs;
};

// Keeps a reference to the log, so the log must outlive every writer made from it.
class FakeWriter : public exports::FrameWriter {
 public:
  FakeWriter(WriterLog& log, fs::path out) : log_(log), out_(std::move(out)) {}
  Status write(FrameBytes frame) override {
    // Checked before the frame is logged, so a refused frame never appears in the log.
    if (log_.fail_write_at && *log_.fail_write_at == log_.frames.size()) return fail("disk full");
    log_.frames.push_back(frame);
    // The file first appears with the first frame. Opening it does not create its folder, which
    // must exist already.
    std::ofstream(out_, std::ios::app) << "f";
    return {};
  }
  Status finish() override {
    // Counted before the failure is returned, so a failed finish is counted too.
    ++log_.finished;
    if (log_.fail_finish) return fail("short write");
    return {};
  }
  // Deletes nothing, so an empty output folder after an abort shows that the session itself
  // removed the partials.
  void abort() override { ++log_.aborted; }

 private:
  WriterLog& log_;
  fs::path out_;
};

exports::WriterSlots fake_slots(WriterLog& log) {
  // The first slot makes the frame sequences (dpx and tiff), the second the ProRes files. Both
  // lambdas refer to the log and must not outlive it.
  return {[&log](const dpx::SequenceSpec& spec) -> Result<exports::WriterPtr> {
            log.sequence_specs.push_back(spec);
            fs::create_directories(spec.folder);
            return std::make_unique<FakeWriter>(log, spec.folder / "frame_00001.dpx");
          },
          [&log](const prores_avf::Spec& spec) -> Result<exports::WriterPtr> {
            log.prores_specs.push_back(spec);
            return std::make_unique<FakeWriter>(log, spec.file);
          }};
}

// Time stands still until a test adds to t, so idle limits can be hit exactly and without waiting.
struct FakeClock {
  std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
  exports::Clock fn() {
    // Captures the clock's address: it must stay where it is for as long as the state may ask for
    // the time.
    return [this] { return t; };
  }
};

// The state is the last member, so it is destroyed first, while the log, clock and holds its
// callbacks use still exist.
struct Fixture {
  PrivateHome home;
  fs::path out = home.path() / "Desktop" / "Renders";
  WriterLog log;
  FakeClock clock;
  int encoder_asks = 0;
  // Tests that select an ffmpeg format without setting this run the program installed at this
  // path.
  fs::path encoder = "/usr/bin/ffmpeg";
  power::Holds holds{{}};
  std::unique_ptr<ExportState> state;

  explicit Fixture(bool writers = true) {
    fs::create_directories(home.path() / "Desktop");
    exports::ExportOptions o;
    // Empty slots stand for a build without these writers; UnknownAndMissingWritersAreRefused uses
    // them.
    o.writers = writers ? fake_slots(log) : exports::WriterSlots{};
    // Reads the member at the time of the call, so a test can set f.encoder after the Fixture is
    // built.
    o.encoder = [this]() -> Result<fs::path> {
      ++encoder_asks;
      return encoder;
    };
    o.now = clock.fn();
    // Nothing checks for idleness in the background; a test calls abort_if_idle itself when it
    // wants the check.
    o.watchdog = false;
    o.holds = &holds;
    state = std::make_unique<ExportState>(std::move(o));
  }

  // The default 16 x 8 frame at four bytes a pixel is 512 bytes, the size most tests send.
  BeginRequest request(std::vector<std::string> formats, std::uint32_t w = 16, std::uint32_t h = 8) const {
    BeginRequest r;
    r.out_dir = out;
    r.basename = "end";
    r.width = w;
    r.height = h;
    r.fps_num = 24;
    r.fps_den = 1;
    r.formats = std::move(formats);
    return r;
  }
};

std::vector<std::uint8_t> frame(std::size_t bytes) { return std::vector<std::uint8_t>(bytes, 0x80); }

}  // namespace

TEST(ExportSession, BeginRefusalsCreateNothing) {
  struct Case {
    std::function<void(BeginRequest&)> edit;
    std::string error;
  };
  const Case cases[] = {
      {[](BeginRequest& r) { r.timecode = "1:00:00:00"; }, "1:00:00:00 is not a timecode"},
      {[](BeginRequest& r) {
         r.timecode = "01:00:00;00";
         // The list is emptied as well, so the expected error shows that the timecode is checked
         // before the formats.
         r.formats.clear();
       },
       "Drop-frame timecode is only for 29.97 and 59.94."},
      {[](BeginRequest& r) { r.formats.clear(); }, "no formats selected"},
      {[](BeginRequest& r) { r.width = 0; }, "bad frame size 0x8"},
      {[](BeginRequest& r) { r.height = 16385; }, "bad frame size 16x16385"},
      {[](BeginRequest& r) { r.fps_den = 0; }, "bad frame rate 24/0"},
      {[](BeginRequest& r) { r.fps_num = 0; }, "bad frame rate 0/1"},
      {[](BeginRequest& r) {
         // The repeat is not next to the first png, so comparing neighbors alone would miss it.
         r.formats = {"png", "h264", "png"};
       },
       "The format png is selected twice."},
      {[](BeginRequest& r) {
         r.formats = {"prores422", "dnxhr"};
       },
       "The formats prores422 and dnxhr would both write end.mov; choose one of them."},
      {[](BeginRequest& r) { r.basename = "a/b"; }, "a/b is not a name Orvane renders to."},
      {[](BeginRequest& r) { r.out_dir = "Renders"; }, "Renders is not a folder Orvane renders to."},
  };
  for (const auto& c : cases) {
    Fixture f;
    auto r = f.request({"h264", "dpx"});
    c.edit(r);
    auto begun = f.state->begin(r);
    ASSERT_FALSE(begun) << c.error;
    EXPECT_EQ(begun.error(), c.error);
    EXPECT_FALSE(fs::exists(f.out)) << c.error;
    // h264 is in the request, so a count of 0 shows that the checks come before the encoder is
    // asked for.
    EXPECT_EQ(f.encoder_asks, 0);
    EXPECT_TRUE(no_children());
    EXPECT_EQ(f.holds.count(), 0u);
    // A refused begin does not use up a session number.
    auto good = f.state->begin(f.request({"dpx"}));
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(good->session, 1u);
    // The session must end here, while its Fixture is still whole; its number is 1 because the
    // refused begin took none.
    f.state->abort(1);
  }
}

TEST(ExportSession, UnknownAndMissingWritersAreRefused) {
  Fixture without(false);
  for (const char* key : {"prores4444", "dpx", "tiff", "exr", "webm"}) {
    // png works without a writer slot, so the refusal is due to the second key. dpx, tiff and
    // prores4444 are accepted in other tests, where the slots are filled.
    auto r = without.state->begin(without.request({"png", key}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::string("unknown format: ") + key);
    EXPECT_TRUE(no_children());
  }
  // An encoder that cannot be provided, or started.
  Fixture f;
  // The callback succeeds and returns this path; the failure comes later, when the process is
  // started.
  f.encoder = f.home.path() / "no-such-encoder";
  auto r = f.state->begin(f.request({"h264"}));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("ffmpeg spawn: No such file")) << r.error();
  // A begin that fails as late as starting the encoder still leaves number 1 free and no session
  // in the way.
  EXPECT_EQ(f.state->begin(f.request({"dpx"}))->session, 1u);
}

TEST(ExportSession, WriteTable) {
  Fixture f;
  auto begun = f.state->begin(f.request({"dpx", "h264"}));
  ASSERT_TRUE(begun) << begun.error();
  EXPECT_EQ(begun->paths,
            (std::vector<std::string>{(f.out / "end_dpx").string(), (f.out / "end_review.mp4").string()}));
  auto s = begun->session;
  const std::size_t bytes = 16 * 8 * 4;
  struct Step {
    std::uint64_t session;
    std::uint32_t index;
    std::size_t size;
    std::string error;  // empty: accepted
  };
  // The rows run in order against one session. Frame 1 is held until frame 0 arrives, and then
  // both are passed on, so the next expected index jumps from 0 to 2. That is why the repeated 0
  // is refused with "expected 2". With 0 expected, index kFramesAhead is the first one too far
  // ahead. A refused row changes nothing: frame 2 is still accepted after its oversized attempt.
  const Step steps[] = {
      {s, 0, bytes - 1, "write_frame 0: a frame is 512 bytes, got 511"},
      {s, exports::kFramesAhead, bytes,
       "write_frame: frames must stream in order (expected 0, got " + std::to_string(exports::kFramesAhead) + ")"},
      // The frame after the next may come first: it waits for the one before it.
      {s, 1, bytes, ""},
      {s, 1, bytes, "write_frame 1: the frame was sent twice"},
      {s, 0, bytes, ""},
      {s, 0, bytes, "write_frame: frames must stream in order (expected 2, got 0)"},
      {s + 1, 2, bytes, "write_frame: this render's encoder is no longer running"},
      {s, 2, bytes + 1, "write_frame 2: a frame is 512 bytes, got 513"},
      {s, 2, bytes, ""},
  };
  for (const auto& step : steps) {
    auto data = frame(step.size);
    auto r = f.state->write(step.session, step.index, data);
    if (step.error.empty())
      EXPECT_TRUE(r) << step.index << ": " << r.error();
    else
      EXPECT_EQ(r ? "" : r.error(), step.error);
  }
  // Until finish, the frames are in a dot-named partial folder and end_dpx does not exist.
  EXPECT_TRUE(fs::exists(f.out / ".end_dpx.partial"));
  auto done = f.state->finish(s);
  ASSERT_TRUE(done) << done.error();
  // The dpx writer is the one fake here, so three accepted frames give three entries; the mp4 is
  // counted with probe below.
  EXPECT_EQ(f.log.frames.size(), 3u);
  EXPECT_EQ(*done, begun->paths);
  EXPECT_EQ(names_in(f.out), (std::vector<std::string>{"end_dpx", "end_review.mp4"}));
  EXPECT_EQ(probe(f.out / "end_review.mp4", "stream=nb_frames"), "stream|nb_frames=3\n");
  // Finishing retires the session number, so late calls are answered like calls for a render that
  // never ran.
  EXPECT_EQ(f.state->write(s, 3, frame(bytes)).error(), "write_frame: this render's encoder is no longer running");
  EXPECT_EQ(f.state->finish(s).error(), "finish_export: this render's encoder is no longer running");
  EXPECT_EQ(f.holds.count(), 0u);
  EXPECT_TRUE(no_children());
}

TEST(ExportSession, OneSharedCopyForEveryWriterAndOnlyWritersNeedNoEncoder) {
  Fixture f;
  auto begun = f.state->begin(f.request({"dpx", "tiff", "prores4444"}));
  ASSERT_TRUE(begun) << begun.error();
  EXPECT_EQ(f.encoder_asks, 0);
  EXPECT_TRUE(no_children());
  // dpx and tiff go through the same slot and are told apart by the spec's tiff flag.
  ASSERT_EQ(f.log.sequence_specs.size(), 2u);
  EXPECT_EQ(f.log.sequence_specs[0].bits, 10u);
  EXPECT_TRUE(f.log.sequence_specs[1].tiff);
  // A partial file keeps its extension at the end, unlike a partial folder, which ends in
  // .partial.
  EXPECT_EQ(f.log.prores_specs[0].file, f.out / ".end.partial.mov");
  auto data = frame(16 * 8 * 4);
  for (std::uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(f.state->write(begun->session, i, data));
  ASSERT_TRUE(f.state->finish(begun->session));
  // Four frames for each of three writers.
  ASSERT_EQ(f.log.frames.size(), 12u);
  // The first three entries are frame 0 as each writer got it; equal addresses mean one copy was
  // shared.
  EXPECT_EQ(f.log.frames[0].get(), f.log.frames[1].get());
  EXPECT_EQ(f.log.frames[1].get(), f.log.frames[2].get());
  EXPECT_EQ(*f.log.frames[0], data);
  EXPECT_EQ(f.log.finished, 3);
  EXPECT_EQ(names_in(f.out), (std::vector<std::string>{"end.mov", "end_dpx", "end_tiff"}));
}

// Frames are accepted into a queue, so a writer's failure is told by a later
// write, naming the frame that failed, and again by every call after it.
TEST(ExportSession, QueuedFrameFailureIsToldLaterWithItsIndex) {
  for (bool at_finish : {false, true}) {
    Fixture f;
    // Frame 0 fills three log entries, one for each writer, so the fourth write is refused. That
    // is frame 1 at the first writer in the list, which is why prores4444 must come first.
    f.log.fail_write_at = 3;  // the ProRes writer refuses frame 1
    auto begun = f.state->begin(f.request({"prores4444", "dpx", "tiff"}));
    ASSERT_TRUE(begun) << begun.error();
    const std::string failure = "ProRes stopped during frame 1: disk full";
    ASSERT_TRUE(f.state->write(begun->session, 0, frame(512)));
    ASSERT_TRUE(f.state->write(begun->session, 1, frame(512)));
    // With at_finish set, no further write is made and finish is the first call to report the
    // failure.
    if (!at_finish) {
      std::string error;
      // A full queue holds the next write until the failure is known: a few writes at most.
      for (std::uint32_t i = 2; i < 10000 && error.empty(); ++i) {
        // A write that returns an error ends the loop; the 10000 merely keeps a failure that is
        // never reported from looping on.
        if (auto r = f.state->write(begun->session, i, frame(512)); !r) error = r.error();
      }
      EXPECT_EQ(error, failure);
    }
    EXPECT_EQ(f.state->finish(begun->session).error(), failure);
    EXPECT_EQ(f.log.frames.size(), 3u);  // nothing after the failed frame
    // Every writer is told to abort, including the two that did not fail. The lower bound allows
    // for one being told more than once.
    EXPECT_GE(f.log.aborted, 3);
    EXPECT_TRUE(names_in(f.out).empty());
    EXPECT_EQ(f.holds.count(), 0u);
  }
}

TEST(ExportSession, FailedWriterFinishDiscardsEveryPartial) {
  Fixture f;
  auto begun = f.state->begin(f.request({"dpx", "png"}));
  ASSERT_TRUE(begun);
  ASSERT_TRUE(f.state->write(begun->session, 0, frame(512)));
  f.log.fail_finish = true;
  // png comes from the encoder process, not from a fake writer, yet its partial folder must go too
  // when the DPX writer fails.
  EXPECT_EQ(f.state->finish(begun->session).error(), "DPX failed: short write");
  EXPECT_TRUE(names_in(f.out).empty());
  EXPECT_TRUE(no_children());
}

TEST(ExportSession, IdleTakeOverAtTheLimit) {
  Fixture f;
  auto first = f.state->begin(f.request({"png"}));
  ASSERT_TRUE(first);
  ASSERT_TRUE(f.state->write(first->session, 0, frame(512)));
  // The limit is 120 seconds since the session was last used. At 119.9 the new begin is refused
  // and the old partial stays; the 100 ms added below reach exactly 120, which already counts as
  // idle.
  f.clock.t += 119s + 900ms;
  EXPECT_EQ(f.state->begin(f.request({"h264"})).error(), "A render is already running.");
  EXPECT_TRUE(fs::exists(f.out / ".end_png.partial"));
  f.clock.t += 100ms;
  auto second = f.state->begin(f.request({"h264"}));
  ASSERT_TRUE(second) << second.error();
  // The refused begin in between used no number, so the new session directly follows the first.
  EXPECT_EQ(second->session, first->session + 1);
  EXPECT_FALSE(fs::exists(f.out / ".end_png.partial"));
  EXPECT_EQ(f.state->write(first->session, 1, frame(512)).error(),
            "write_frame: this render's encoder is no longer running");
  // One hold, not two: the take-over released the old session's before the new one counted.
  EXPECT_EQ(f.holds.count(), 1u);
  f.state->abort(second->session);
  EXPECT_TRUE(names_in(f.out).empty());
  EXPECT_TRUE(no_children());
}

TEST(ExportSession, IdleSessionIsAbortedByTheWatch) {
  Fixture f;
  // ffmpeg's DNxHR encoder refuses frames smaller than 256 x 120, so the default size would not
  // do.
  auto begun = f.state->begin(f.request({"dnxhr", "dpx"}, 256, 120));
  ASSERT_TRUE(begun);
  // No time has passed on the fake clock, so the check must leave the session alone.
  f.state->abort_if_idle();
  EXPECT_TRUE(f.state->active);
  f.clock.t += 120s;
  f.state->abort_if_idle();
  EXPECT_FALSE(f.state->active);
  EXPECT_TRUE(names_in(f.out).empty());
  EXPECT_TRUE(no_children());
}

TEST(ExportSession, AbortOfAnotherSessionChangesNothing) {
  Fixture f;
  auto begun = f.state->begin(f.request({"png"}));
  ASSERT_TRUE(begun);
  // A number that is not the running session's is ignored, so a late abort from an old render
  // cannot stop a new one.
  f.state->abort(begun->session + 5);
  ASSERT_TRUE(f.state->write(begun->session, 0, frame(512)));
  auto done = f.state->finish(begun->session);
  ASSERT_TRUE(done) << done.error();
  // File numbers start at 1, so frame index 0 is stored as frame_00001.
  EXPECT_EQ(names_in(f.out / "end_png"), std::vector<std::string>{"frame_00001.png"});
}

TEST(ExportSession, AbortAnyLeavesNoPartialAndNoChild) {
  Fixture f;
  auto r = f.request({"h264", "dnxhr_mxf", "dpx", "png"}, 256, 120);
  r.timecode = "01:00:00:00";
  auto begun = f.state->begin(r);
  ASSERT_TRUE(begun) << begun.error();
  auto data = credit_frame(256, 120);
  for (std::uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(f.state->write(begun->session, i, data));
  // Read before the abort, which ends the session and the encoder object with it.
  pid_t pid = f.state->active->encoder->pid();
  f.state->abort_any();
  EXPECT_FALSE(alive(pid));
  EXPECT_TRUE(no_children());
  EXPECT_TRUE(names_in(f.out).empty());
  // dpx is the one format here with a fake writer; the other three belong to the encoder process.
  EXPECT_EQ(f.log.aborted, 1);
  EXPECT_EQ(f.holds.count(), 0u);
  f.state->abort_any();  // nothing running: nothing happens
}

TEST(ExportSession, EncoderDeathMidStreamGivesItsLastWords) {
  Fixture f;
  // The script takes 5120 bytes, ten frames of 512, then writes fifteen lines to its error output
  // and exits with 1.
  f.encoder = write_script(f.home.path() / "dies",
                           "head -c 5120 >/dev/null\n"
                           "for i in $(seq 1 15); do echo \"encoder line $i\" >&2; done\nexit 1");
  auto begun = f.state->begin(f.request({"h264", "dpx"}));
  ASSERT_TRUE(begun);
  std::string error;
  std::uint32_t i = 0;
  for (; i < 100000 && error.empty(); ++i) {
    auto r = f.state->write(begun->session, i, frame(512));
    if (!r) error = r.error();
  }
  std::string want_tail;
  // Of the fifteen lines, the error keeps the last twelve, 4 to 15.
  for (int n = 4; n <= 15; ++n) want_tail += (n > 4 ? "\n" : "") + std::string("encoder line ") + std::to_string(n);
  // The failed frame is one the queue had accepted: at most the queue's depth
  // before the last accepted one (i - 2).
  std::uint32_t failed_at = 0;
  // The frame number depends on timing, so it is read out of the message and checked against a
  // range.
  ASSERT_EQ(std::sscanf(error.c_str(), "ffmpeg stopped during frame %u:", &failed_at), 1) << error;
  // The loop still adds one after the refused write. If write 20 fails, i ends at 21, the refused
  // index is i - 1 = 20 and the last accepted one is i - 2 = 19.
  EXPECT_LE(failed_at, i - 2);
  // Written as a sum because i - 2 - kDepth could wrap around below zero in unsigned arithmetic.
  EXPECT_GE(failed_at + exports::FrameFeeder::kDepth, i - 2);
  EXPECT_EQ(error, "ffmpeg stopped during frame " + std::to_string(failed_at) + ":\n" + want_tail);
  EXPECT_EQ(f.state->write(begun->session, i - 1, frame(512)).error(), error);
  EXPECT_EQ(f.state->finish(begun->session).error(), error);
  EXPECT_TRUE(names_in(f.out).empty());
  EXPECT_TRUE(no_children());
}

TEST(ExportSession, EncoderFailureAtFinishRemovesEveryPartial) {
  Fixture f;
  // Reads all its input first, so every write succeeds and the failure can show only in the exit
  // status at finish.
  f.encoder = write_script(f.home.path() / "fails", "cat >/dev/null\necho 'Conversion failed!' >&2\nexit 1");
  auto begun = f.state->begin(f.request({"dpx", "h264", "prores4444xq"}));
  ASSERT_TRUE(begun);
  ASSERT_TRUE(f.state->write(begun->session, 0, frame(512)));
  EXPECT_EQ(f.state->finish(begun->session).error(), "ffmpeg failed:\nConversion failed!");
  EXPECT_TRUE(names_in(f.out).empty());
  // The dpx and prores4444xq writers; h264 has none of its own.
  EXPECT_EQ(f.log.aborted, 2);
  EXPECT_TRUE(no_children());
}

TEST(ExportSession, EncoderThatStopsReadingCannotHoldOffAbort) {
  Fixture f;
  // It never reads and never ends by itself: only the abort's kill frees the write.
  f.encoder = write_script(f.home.path() / "stuck", "exec sleep infinity");
  auto begun = f.state->begin(f.request({"h264"}, 1024, 512));  // 2 MiB: more than the pipe holds
  ASSERT_TRUE(begun);
  pid_t pid = f.state->active->encoder->pid();
  exports::FrameFeeder& feeder = *f.state->active->feeder;
  auto data = frame(1024 * 512 * 4);
  // One frame stuck in the pipe and the queue full: the next write waits, holding the slot.
  ASSERT_TRUE(f.state->write(begun->session, 0, data));
  // Frame 0 must have left the queue before it is filled. Otherwise it would still take up a
  // place, and one of the kDepth writes below could block the test itself.
  feeder.wait_taken(1);
  for (std::uint32_t i = 1; i <= exports::FrameFeeder::kDepth; ++i)
    ASSERT_TRUE(f.state->write(begun->session, i, data));
  auto writing = std::async(std::launch::async,
                            [&] { return f.state->write(begun->session, exports::FrameFeeder::kDepth + 1, data); });
  // Makes sure the extra write really is waiting before the abort, so the test does not pass by
  // aborting too early.
  feeder.wait_push_blocked();
  EXPECT_EQ(writing.wait_for(0s), std::future_status::timeout);
  // Were the abort to wait for the encoder or for the slot, this would never return.
  f.state->abort(begun->session);
  // The waiting write has to come back with an error, not hang or report success.
  EXPECT_FALSE(writing.get());
  EXPECT_FALSE(alive(pid));
  EXPECT_TRUE(no_children());
  EXPECT_TRUE(names_in(f.out).empty());
}

TEST(ExportSession, FolderDeliveryReplacesTheOldOneAsAWhole) {
  TempDir dir;
  auto delivery = dir.path / "end_dpx";
  auto partial = exports::partial_dir(delivery);
  auto aside = exports::set_aside_path(delivery);
  // Each round starts from the same four things: an old delivery, a new partial, and a stale
  // folder at the set-aside name.
  auto prepare = [&] {
    fs::remove_all(delivery);
    fs::remove_all(partial);
    fs::create_directories(delivery);
    std::ofstream(delivery / "old_frame") << "old";
    fs::create_directories(partial);
    std::ofstream(partial / "new_frame") << "new";
    fs::create_directories(aside);  // left by an earlier crash
    std::ofstream(aside / "stale") << "stale";
  };
  // With the atomic swap, and with the two-rename way on file systems without it.
  exports::MoveOps no_exchange = exports::system_move_ops();
  // An error from exchange forces the fallback: rename the old folder aside, then rename the new
  // one in.
  no_exchange.exchange = [](const fs::path&, const fs::path&) { return EINVAL; };
  for (const auto& ops : {exports::system_move_ops(), no_exchange}) {
    prepare();
    ASSERT_TRUE(exports::move_into_place(partial, delivery, ops));
    EXPECT_EQ(names_in(delivery), std::vector<std::string>{"new_frame"});
    // Nothing but the delivery may remain: no partial, no set-aside old folder and no stale one.
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"end_dpx"});
  }
  // The new folder cannot be moved in: the old one is back under its name.
  prepare();
  exports::MoveOps second_fails = no_exchange;
  int calls = 0;
  // Call 1 moves the old folder aside, call 2, which should bring the new one in, fails, and a
  // later call puts the old one back. Like exchange, it returns 0 or an errno value.
  second_fails.rename = [&](const fs::path& a, const fs::path& b) {
    if (++calls == 2) return EACCES;
    return ::rename(a.c_str(), b.c_str()) == 0 ? 0 : errno;
  };
  auto moved = exports::move_into_place(partial, delivery, second_fails);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), "Permission denied");
  EXPECT_EQ(names_in(delivery), std::vector<std::string>{"old_frame"});
  // A file replaces a file in one rename.
  std::ofstream(dir.path / ".a.partial.mov") << "new";
  std::ofstream(dir.path / "a.mov") << "old";
  ASSERT_TRUE(exports::move_into_place(dir.path / ".a.partial.mov", dir.path / "a.mov"));
  std::ifstream in(dir.path / "a.mov");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "new");
}

TEST(ExportSession, FinishReplacesAnExistingFrameFolder) {
  Fixture f;
  fs::create_directories(f.out / "end_png");
  // Numbered 9 so that it would survive if new frames were merely written into the existing
  // folder.
  std::ofstream(f.out / "end_png" / "frame_00009.png") << "old";
  auto begun = f.state->begin(f.request({"png"}));
  ASSERT_TRUE(begun);
  ASSERT_TRUE(f.state->write(begun->session, 0, frame(512)));
  ASSERT_TRUE(f.state->finish(begun->session));
  EXPECT_EQ(names_in(f.out / "end_png"), std::vector<std::string>{"frame_00001.png"});
  EXPECT_EQ(names_in(f.out), std::vector<std::string>{"end_png"});
}

TEST(ExportSession, DestroyingTheRegistryStopsItsSession) {
  Fixture f;
  auto begun = f.state->begin(f.request({"dnxhr"}, 256, 120));
  ASSERT_TRUE(begun);
  // No finish or abort comes first: destroying the state has to end the encoder and remove its
  // partials by itself.
  f.state.reset();
  EXPECT_TRUE(names_in(f.out).empty());
  EXPECT_TRUE(no_children());
}

// Assembled frames land in buffers the writers let go, not in fresh memory.
TEST(FramePool, ABufferLetGoIsHandedOutAgainAndMayOutliveItsPool) {
  // The argument is the number of spare buffers the pool keeps at most.
  auto pool = FramePool::make(1);
  auto a = pool->take(64);
  // Kept for comparing addresses only; the buffer itself is let go below.
  const auto* where = a->data();
  (*a)[0] = 9;
  a.reset();
  EXPECT_EQ(pool->spare_count(), 1u);
  auto b = pool->take(64);
  EXPECT_EQ(b->data(), where);
  EXPECT_EQ((*b)[0], 9);  // handed out as it was; every slice overwrites its part
  auto c = pool->take(32);
  EXPECT_EQ(c->size(), 32u);
  // b took the one spare and c needed a buffer of its own, so none is left.
  EXPECT_EQ(pool->spare_count(), 0u);
  auto d = pool->take(64);
  b.reset();
  d.reset();
  EXPECT_EQ(pool->spare_count(), 1u);  // no more kept than asked
  // c is still out, so letting it go later must not rely on the pool being alive.
  pool.reset();
  c.reset();  // after its pool is gone it is simply freed
}

TEST(ExportSession, FramesSentAsSlicesAreWholeAgainInOrder) {
  Fixture f;
  auto begun = f.state->begin(f.request({"dpx"}, 16, 9));  // 576 bytes: seven slices of 83, the last of 78
  ASSERT_TRUE(begun);
  const auto s = begun->session;
  const std::uint32_t n = 7;
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::uint32_t i = 0; i < 3; ++i) {
    std::vector<std::uint8_t> bytes(16 * 9 * 4);
    // Every slice starts at a different value, and the frames differ by i, so a slice in the wrong
    // place or frame shows. In frame 0, slice 1 starts at byte 83: 83 * 7 = 581, which is 69 in
    // eight bits.
    for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<std::uint8_t>(b * 7 + i);
    frames.push_back(bytes);
  }
  // Every slice from its own thread, last slice first; frames 0 and 1 travel at once, then frame 2.
  for (const auto& batch : {std::vector<std::uint32_t>{1, 0}, std::vector<std::uint32_t>{2}}) {
    std::vector<std::future<Status>> sent;
    for (std::uint32_t i : batch) {
      // Counts from 6 down to 0; the test comes before the decrement, so the unsigned k is never
      // used below zero.
      for (std::uint32_t k = n; k-- > 0;) {
        auto r = exports::slice_range(frames[i].size(), k, n);
        // Points into frames, which is complete before the first thread starts and no longer
        // grows.
        std::span<const std::uint8_t> part(frames[i].data() + r.offset, r.size);
        sent.push_back(
            std::async(std::launch::async, [&, i, k, part] { return f.state->write_slice(s, i, k, n, part); }));
      }
    }
    // Each batch is answered in full before the next begins, so frame 2 is sent when 0 and 1 are
    // whole.
    for (auto& r : sent) ASSERT_TRUE(r.get());
  }
  const std::vector<std::uint8_t> slice(83);
  // Run in order while frame 3 is expected. The size is checked against the slice's own length, so
  // 83 bytes are wrong for slice 6. A count of 65 slices is refused as such, whatever the slice.
  // The row with an empty error is accepted, which makes the next one a duplicate.
  const struct {
    std::uint32_t index, slice, slices;
    std::size_t size;
    std::string error;
  } refused[] = {
      {2, 0, n, 83, "write_frame: frames must stream in order (expected 3, got 2)"},
      {3 + exports::kFramesAhead, 0, n, 83,
       "write_frame: frames must stream in order (expected 3, got " + std::to_string(3 + exports::kFramesAhead) + ")"},
      {3, 6, n, 83, "write_frame 3: slice 6 of 7 is 78 bytes, got 83"},
      {3, 7, n, 83, "write_frame 3: there is no slice 7 of 7"},
      {3, 0, 65, 83, "write_frame 3: there is no slice 0 of 65"},
      {3, 0, n, 83, ""},
      {3, 0, n, 83, "write_frame 3: slice 0 of 7 was sent twice"},
  };
  for (const auto& c : refused) {
    auto r = f.state->write_slice(s, c.index, c.slice, c.slices, std::span(slice.data(), c.size));
    EXPECT_EQ(r ? "" : r.error(), c.error);
  }
  ASSERT_TRUE(f.state->finish(s));
  ASSERT_EQ(f.log.frames.size(), 3u);  // the half-sent frame 3 never reached a writer
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(*f.log.frames[i], frames[i]) << i;
}

namespace {

// A body left in its request, handed out a few bytes at a time.
commands::BodyStream stream_of(std::vector<std::uint8_t> bytes, std::optional<std::size_t> announced = {}) {
  // The data and the read position are shared, so copies of the returned function go on from the
  // same place.
  auto data = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  auto at = std::make_shared<std::size_t>(0);
  return {announced, [data, at](std::span<std::uint8_t> into) -> Result<std::size_t> {
            std::size_t done = 0;
            while (done < into.size() && *at < data->size()) {
              // Copies at most 5 bytes a step but goes on until the target is full or the data
              // ends: a target of 12 is filled by 5, 5 and 2. A short or zero count therefore
              // means the end of the body.
              std::size_t n = std::min({into.size() - done, data->size() - *at, std::size_t{5}});
              std::copy_n(data->begin() + static_cast<std::ptrdiff_t>(*at), n, into.begin() + done);
              *at += n;
              done += n;
            }
            return done;
          }};
}

}  // namespace

TEST(ExportSession, FrameBodiesLeftInTheirRequestsAreReadIntoPlace) {
  Fixture f;
  ManagedState managed;
  exports::ExportOptions o;
  o.writers = fake_slots(f.log);
  o.watchdog = false;
  o.holds = &f.holds;
  // The dispatcher finds the state through the context, so this test makes its own in managed and
  // borrows only the Fixture's log, holds and folder.
  auto& state = managed.manage<ExportState>(std::move(o));
  commands::WorkerPool pool{2};
  commands::CommandContext ctx{managed, pool, nullptr};
  auto begun = state.begin(f.request({"dpx"}, 16, 9));  // 576 bytes: seven slices of 83, the last of 78
  ASSERT_TRUE(begun);
  auto send = [&](std::uint32_t index, std::optional<std::uint32_t> slice, commands::BodyStream body) {
    commands::CommandCall call{"write_frame", std::move(body), {}, "main"};
    call.headers = {{"index", std::to_string(index)}, {"session", std::to_string(begun->session)}};
    // Without the slice headers the body is taken as a whole frame.
    if (slice) call.headers.insert({{"slice", std::to_string(*slice)}, {"slices", "7"}});
    std::promise<Result<commands::Reply>> answered;
    // The answer may come from a worker thread; get below waits for it, so the promise is still
    // alive when the callback uses it.
    EXPECT_TRUE(commands::dispatch_command(std::move(call), ctx,
                                           [&](Result<commands::Reply> r) { answered.set_value(std::move(r)); }));
    auto r = answered.get_future().get();
    return r ? std::string() : r.error();
  };
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::uint8_t i = 0; i < 2; ++i) {
    frames.emplace_back(16 * 9 * 4);
    for (std::size_t b = 0; b < frames.back().size(); ++b) frames.back()[b] = static_cast<std::uint8_t>(b * 3 + i);
  }
  auto part = [&](std::uint32_t k) {
    auto r = exports::slice_range(frames[0].size(), k, 7);
    return std::vector<std::uint8_t>(frames[0].begin() + static_cast<std::ptrdiff_t>(r.offset),
                                     frames[0].begin() + static_cast<std::ptrdiff_t>(r.offset + r.size));
  };
  // A wrong length is refused, announced before reading or found in reading
  // (this web view announces none), and the slice may then be sent again.
  auto longer = part(0);
  // Seven bytes more than the 83 that slice 0 should have.
  longer.resize(90, 1);
  // The same body twice, first with its length announced and then without, so both ways of finding
  // the error must give the same message.
  EXPECT_EQ(send(0, 0, stream_of(longer, 90)), "write_frame 0: slice 0 of 7 is 83 bytes, got 90");
  EXPECT_EQ(send(0, 0, stream_of(longer)), "write_frame 0: slice 0 of 7 is 83 bytes, got 90");
  // Too short this time, and unannounced, so the error shows only when the body ends early.
  EXPECT_EQ(send(0, 0, stream_of(std::vector<std::uint8_t>(80))), "write_frame 0: slice 0 of 7 is 83 bytes, got 80");
  for (std::uint32_t k = 7; k-- > 0;)
    EXPECT_EQ(send(0, k, stream_of(part(k), k % 2 ? std::optional(part(k).size()) : std::nullopt)), "") << k;
  // A whole frame in one body.
  EXPECT_EQ(send(1, std::nullopt, stream_of(frames[1])), "");
  ASSERT_TRUE(state.finish(begun->session));
  ASSERT_EQ(f.log.frames.size(), 2u);
  // Frame 0 must match exactly, so nothing of the three refused bodies, with their extra or zero
  // bytes, may remain in it.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(*f.log.frames[i], frames[i]) << i;
}
