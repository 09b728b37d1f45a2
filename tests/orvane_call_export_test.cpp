// The export road through the built orvane-call tool, one process per session,
// as the window's page would drive it.
#include <gtest/gtest.h>
#include <fmt/format.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <tuple>
#include <nlohmann/json.hpp>

#include "export_support.hpp"

using namespace orvane;
using namespace orvane::testing;
using nlohmann::json;

namespace {

// orvane-call in its one-call-a-line mode, with its pipes.
struct CallTool {
  process::Child child;
  // Bytes read past the last returned line. A read can bring more than one answer's worth, so the
  // rest waits here for the next call().
  std::string pending;

  CallTool() {
    auto c = process::spawn(fs::path(ORVANE_BINARY_DIR) / "orvane-call", {"-"},
                            {process::Io::pipe, process::Io::pipe, process::Io::pipe});
    EXPECT_TRUE(c);
    child = *c;
  }
  // A test that stops early never reaches end(), so the tool may still be running here. SIGKILL
  // cannot be caught, which keeps the wait that follows from hanging.
  ~CallTool() {
    process::close_fd(child.in);
    if (child.pid > 0) {
      ::kill(child.pid, SIGKILL);
      (void)process::wait(child.pid);
    }
    process::close_fd(child.out);
    process::close_fd(child.err);
  }

  // The answer line, or "" when the tool ended.
  std::string call(const std::string& line) {
    std::string l = line + "\n";
    // A short write counts as a failed call, since the tool would see only part of a line.
    if (::write(child.in, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return {};
    while (pending.find('\n') == std::string::npos) {
      char buf[4096];
      ssize_t n = ::read(child.out, buf, sizeof buf);
      // Zero is end of file: a failed call prints to stderr only and ends the tool, so no answer
      // line ever comes.
      if (n <= 0) return {};
      pending.append(buf, static_cast<std::size_t>(n));
    }
    auto nl = pending.find('\n');
    std::string answer = pending.substr(0, nl);
    pending.erase(0, nl + 1);
    return answer;
  }

  // Waits for the end; the exit status and what the tool said on stderr.
  std::pair<int, std::string> end() {
    // Must come before the read loop. End of input is what makes the tool leave its getline loop;
    // with the pipe open, both processes would wait on each other.
    process::close_fd(child.in);
    std::string err;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(child.err, buf, sizeof buf)) > 0) err.append(buf, static_cast<std::size_t>(n));
    // This is the raw wait status, not the exit code, so callers compare it with 0 or take it
    // apart with WIFEXITED. An exit code of 1 arrives as 256.
    auto status = process::wait(child.pid);
    // The process is reaped and its number may be reused, so the destructor must not signal it.
    child.pid = -1;
    return {status ? *status : -1, err};
  }

  // The tool's own children (the encoder).
  std::vector<pid_t> children() const {
    std::vector<pid_t> out;
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream in(e.path() / "stat");
      std::string stat;
      // Entries that are not processes, and processes that have just ended, give no line here.
      if (!std::getline(in, stat)) continue;
      // The command name stands in parentheses and may itself hold spaces or ')', so fields are
      // counted from the last one. "812 (ffmpeg) S 800 1" leaves "S 800 1": state S, parent 800.
      auto close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 2));
      char state;
      pid_t ppid;
      rest >> state >> ppid;
      if (ppid == child.pid) out.push_back(static_cast<pid_t>(std::stoi(e.path().filename().string())));
    }
    return out;
  }
};

struct Road {
  PrivateHome home;
  fs::path out = home.path() / "Desktop" / "Orvane";
  fs::path frame_file = home.path() / "frame.raw";
  Road() {
    auto frame = credit_frame(256, 120);
    // The temporary stream closes at the end of this statement, so the whole frame is in the file
    // before the tool opens it.
    std::ofstream(frame_file, std::ios::binary).write(reinterpret_cast<const char*>(frame.data()), frame.size());
  }
  // Both arguments are JSON text and are parsed so that they nest as values, not as quoted
  // strings. dump() without an indent keeps everything on one line, as the tool takes one call a
  // line.
  std::string begin(const std::string& formats, const std::string& scaled = "null") const {
    return json{{"outDir", out.string()},
                {"basename", "end_credits"},
                {"width", 256},
                {"height", 120},
                {"fpsNum", 24},
                {"fpsDen", 1},
                {"formats", json::parse(formats)},
                {"timecode", "01:00:00:00"},
                {"frames", 4},
                {"scaled", json::parse(scaled)}}
        .dump();
  }
  // The tool splits these words at white space, so the frame file's path must not contain any.
  // Every frame sends the same picture; only the index changes.
  std::string frame(int index, std::uint64_t session) const {
    return fmt::format("write_frame --body {} --header index={} --header session={}", frame_file.string(), index,
                       session);
  }
};

}  // namespace

TEST(OrvaneCallExport, OneSessionDeliversFourFormats) {
  Road road;
  CallTool tool;
  auto begun = json::parse(tool.call("begin_export " + road.begin(R"(["h264","dnxhr","dnxhr_mxf","png"])")));
  // Each tool process is new, so its first session is number 1, which the calls below rely on.
  EXPECT_EQ(begun["session"], 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tool.call(road.frame(i, 1)), "null");
  auto done = json::parse(tool.call(R"(finish_export {"session":1})"));
  EXPECT_EQ(done, begun["paths"]);
  // The comparison is with the whole directory, so a leftover partial file fails it as surely as a
  // missing movie.
  EXPECT_EQ(names_in(road.out), (std::vector<std::string>{"end_credits.mov", "end_credits.mxf", "end_credits_png",
                                                          "end_credits_review.mp4"}));
  for (const char* movie : {"end_credits_review.mp4", "end_credits.mov", "end_credits.mxf"}) {
    // With -count_frames ffprobe reads the stream through and counts, instead of trusting a number
    // in the container's header.
    auto counted = capture("/usr/bin/ffprobe",
                           {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,nb_read_frames", "-of", "compact", (road.out / movie).string()});
    EXPECT_NE(counted.find("nb_read_frames=4"), std::string::npos) << movie << ": " << counted;
  }
  EXPECT_EQ(names_in(road.out / "end_credits_png").size(), 4u);
  EXPECT_EQ(tool.end().first, 0);
}

TEST(OrvaneCallExport, OneSessionDeliversItsScaledCopies) {
  Road road;
  CallTool tool;
  auto begun = json::parse(tool.call("begin_export " + road.begin(R"(["h264"])", R"([
    {"basename": "end_credits-60", "width": 128, "height": 60},
    {"basename": "end_credits-30", "width": 64, "height": 30}])")));
  // The full-size movie plus two copies.
  ASSERT_EQ(begun["paths"].size(), 3u) << begun.dump();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tool.call(road.frame(i, 1)), "null");
  auto done = json::parse(tool.call(R"(finish_export {"session":1})"));
  EXPECT_EQ(done, begun["paths"]);
  EXPECT_EQ(names_in(road.out), (std::vector<std::string>{"end_credits-30_review.mp4", "end_credits-60_review.mp4",
                                                          "end_credits_review.mp4"}));
  // Only the first entry spells out std::pair; the list's element type is deduced from it.
  for (auto [movie, size] : {std::pair{"end_credits_review.mp4", "256x120"},
                             {"end_credits-60_review.mp4", "128x60"},
                             {"end_credits-30_review.mp4", "64x30"}}) {
    auto counted = capture("/usr/bin/ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                "-show_entries", "stream=codec_name,width,height,nb_read_frames", "-of",
                                                "csv=p=0:s=x", (road.out / movie).string()});
    // The fields come joined by "x", as in h264x128x60x4: codec, width, height, frames. Trailing
    // newlines are cut first; for empty output npos + 1 wraps to 0 and gives an empty string.
    EXPECT_EQ(counted.substr(0, counted.find_last_not_of("\n") + 1), fmt::format("h264x{}x4", size)) << movie;
  }
  EXPECT_EQ(tool.end().first, 0);
}

TEST(OrvaneCallExport, RefusesScaledCopiesThatCannotBeWritten) {
  Road road;
  const char* small = R"([{"basename": "small", "width": 128, "height": 60}])";
  // Formats, scaled copies, and a piece of the refusal expected on stderr.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"[\"h264\"]", R"([{"basename": "bigger", "width": 512, "height": 240}])",
       "bad size 512x240 for a copy of 256x120 frames"},
      {"[\"h264\"]", R"([{"basename": "end_credits", "width": 128, "height": 60}])",
       "Two H.264 copies would both write"},
      {"[\"h264\"]", R"([{"basename": "a", "width": 128, "height": 60}, {"basename": "a", "width": 64, "height": 30}])",
       "Two H.264 copies would both write"},
      {"[\"h264\"]", R"([{"basename": "../outside", "width": 128, "height": 60}])", "is not a name Orvane renders to."},
      {"[\"h264\"]", R"([{"basename": "no size"}])", "expected a list of {basename, width, height}"},
      {"[\"h264\"]", R"("128x60")", "expected a list of {basename, width, height}"},
      {"[\"h264\",\"png\"]", small, "Scaled copies go with an H.264 render alone."},
  };
  for (auto [formats, scaled, refusal] : cases) {
    // A refused call ends the process, so each case needs its own.
    CallTool tool;
    auto answer = tool.call("begin_export " + road.begin(formats, scaled));
    auto [status, err] = tool.end();
    EXPECT_EQ(answer, "") << scaled;  // the tool stops at its first failed call
    EXPECT_NE(status, 0) << scaled;
    EXPECT_NE(err.find(refusal), std::string::npos) << scaled << ": " << err;
  }
  // All the cases share one output folder, so this single check covers every refusal.
  EXPECT_TRUE(names_in(road.out).empty());
}

TEST(OrvaneCallExport, KilledEncoderGivesItsTextAndLeavesNothing) {
  Road road;
  CallTool tool;
  ASSERT_FALSE(tool.call("begin_export " + road.begin(R"(["dnxhr","png"])")).empty());
  EXPECT_EQ(tool.call(road.frame(0, 1)), "null");
  auto kids = tool.children();
  // One encoder process serves both formats, so killing it stops the whole render.
  ASSERT_EQ(kids.size(), 1u);
  ::kill(kids[0], SIGKILL);
  std::string answer = "null";
  // Frames sent just after the kill may still be accepted, so the test keeps writing until one
  // fails. The bound of 400 keeps the loop finite if none does.
  for (int i = 1; i < 400 && answer == "null"; ++i) answer = tool.call(road.frame(i, 1));
  auto [status, err] = tool.end();
  EXPECT_EQ(answer, "");  // the tool stops at its first failed call
  EXPECT_NE(status, 0);
  // Which text appears depends on where the dead encoder is noticed first.
  EXPECT_TRUE(err.starts_with("ffmpeg stopped during frame ") || err.starts_with("write frame ")) << err;
  EXPECT_TRUE(names_in(road.out).empty());
}

TEST(OrvaneCallExport, EndingTheProcessMidRenderLeavesNoPartialAndNoChild) {
  Road road;
  CallTool tool;
  ASSERT_FALSE(tool.call("begin_export " + road.begin(R"(["h264","dnxhr_mxf","png"])")).empty());
  EXPECT_EQ(tool.call(road.frame(0, 1)), "null");
  EXPECT_EQ(tool.call(road.frame(1, 1)), "null");
  // Taken while the tool lives, because its children can no longer be found through it afterwards.
  auto kids = tool.children();
  ASSERT_EQ(kids.size(), 1u);
  ::kill(tool.child.pid, SIGTERM);
  auto [status, err] = tool.end();
  // Only a normal exit is required, not a given code: the signal watcher exits with 128 + 15 =
  // 143, but end() also closes stdin, and the main thread may return 0 first. Both ways abort the
  // export.
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_TRUE(names_in(road.out).empty()) << WEXITSTATUS(status) << err << ::testing::PrintToString(names_in(road.out));
  // A killed but unreaped process keeps its /proc entry, so this also requires that the encoder
  // was waited for.
  EXPECT_FALSE(fs::exists(fs::path("/proc") / std::to_string(kids[0])));
}
