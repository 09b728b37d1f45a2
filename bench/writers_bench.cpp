// Throughput of the in-process writers through the export session:
// ProRes against the encoder alone on the same frames, and the sequence
// writers against a plain sequential write of the same bytes.
// Each figure is the best of several runs taken in turns after one warm-up run,
// so a busy moment of the machine hurts neither side alone.
//   writers_bench [--uhd] [--frames N] [--runs N] [--only KEY] [--dir FOLDER]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sequences/writer.hpp"
#include "exports/export_state.hpp"

// posix_spawn takes the environment as an argument; passing this one gives the encoder the
// variables of this process, with the HOME set in main.
extern char** environ;

namespace fs = std::filesystem;
using namespace orvane;
using Clock = std::chrono::steady_clock;

namespace {

// Settings from the command line. frames is the number sent in each run, runs leaves out the
// warm-up, and an empty dir is replaced in main by a folder inside the temporary home.
struct Options {
  std::uint32_t width = 1920, height = 1080, frames = 12;
  int runs = 5;
  fs::path dir;
  std::string only;  // one format key, or every one
};

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Credit-like frames: white lines of text-sized bars on transparent black,
// with soft edges so alpha is not only 0 and 255.
std::vector<std::vector<std::uint8_t>> make_frames(const Options& o, int count) {
  std::vector<std::vector<std::uint8_t>> out;
  for (int k = 0; k < count; ++k) {
    std::vector<std::uint8_t> f(std::size_t{o.width} * o.height * 4, 0);
    // Text and the gap below it are equally high: 27 pixels each at 1080, so the pattern repeats
    // every 54.
    const std::uint32_t line = std::max(8u, o.height / 40);
    for (std::uint32_t y = 0; y < o.height; ++y) {
      // The pattern moves up three pixels from one frame to the next.
      std::uint32_t in_line = (y + static_cast<std::uint32_t>(k) * 3) % (line * 2);
      if (in_line >= line) continue;
      for (std::uint32_t x = o.width / 4; x < o.width * 3 / 4; ++x) {
        // Leaves one in four cells of 5 by 7 pixels empty, stepping diagonally. At width 1920 the
        // bar starts at x 480, where row 0 is clear until x 485.
        if ((x / 5 + y / 7) % 4 == 0) continue;
        auto* p = &f[(std::size_t{y} * o.width + x) * 4];
        std::uint8_t a = (in_line == 0 || in_line == line - 1) ? 96 : 255;
        // The colour is not scaled by alpha, so the frames are straight RGBA; the 422 encoder
        // chain in main premultiplies for that reason.
        p[0] = p[1] = p[2] = 250;
        p[3] = a;
      }
    }
    out.push_back(std::move(f));
  }
  return out;
}

// Seconds for one session of `formats` fed every frame, or a negative figure.
double through_session(const Options& o, const std::vector<std::vector<std::uint8_t>>& frames,
                       const std::vector<std::string>& formats, const std::string& name) {
  // Each call has its own state, so no session carries over from an earlier run. Its construction
  // is not timed.
  exports::ExportState state;
  exports::BeginRequest req;
  req.out_dir = o.dir;
  req.basename = name;
  req.width = o.width;
  req.height = o.height;
  req.fps_num = 24;
  req.fps_den = 1;
  req.formats = formats;
  req.frames = o.frames;
  // The span from here covers begin, the writes and finish, so set-up and completion of the files
  // count against the session.
  auto t = Clock::now();
  auto begun = state.begin(req);
  if (!begun) {
    fmt::print(stderr, "begin: {}\n", begun.error());
    return -1;
  }
  for (std::uint32_t i = 0; i < o.frames; ++i) {
    // Frame numbers go up from 0 without gaps, while the pictures repeat after frames.size().
    if (auto s = state.write(begun->session, i, frames[i % frames.size()]); !s) {
      fmt::print(stderr, "write: {}\n", s.error());
      return -1;
    }
  }
  if (auto s = state.finish(begun->session); !s) {
    fmt::print(stderr, "finish: {}\n", s.error());
    return -1;
  }
  return seconds_since(t);
}

// Seconds for the sequence writer alone, fed frames already shared (no session copy).
double writer_alone(const Options& o, const std::vector<SharedFrame>& frames, const dpx::SequenceSpec& spec,
                    unsigned lanes = dpx::kWriteLanes) {
  auto t = Clock::now();
  // lanes is varied by main: the default dpx::kWriteLanes for the main figure and 1 for the
  // comparison.
  auto w = dpx::DpxWriter::start(spec, lanes);
  if (!w) return -1;
  for (std::uint32_t i = 0; i < o.frames; ++i)
    if (!w->write(frames[i % frames.size()])) return -1;
  // Part of the timed span, and a failure here makes the whole run count as failed.
  if (!w->finish()) return -1;
  return seconds_since(t);
}

// Seconds for the encoder alone to take the same frames on its input.
double encoder_alone(const Options& o, const std::vector<std::vector<std::uint8_t>>& frames,
                     const std::vector<std::string>& output_args, const fs::path& out) {
  // Raw video has no header, so the pixel format, size and rate must be given before the input.
  // The -y option lets a run replace the file left by the one before it.
  std::vector<std::string> args = {"/usr/bin/ffmpeg", "-y",    "-hide_banner", "-nostats",
                                   "-loglevel",       "error", "-f",           "rawvideo",
                                   "-pix_fmt",        "rgba",  "-s",           fmt::format("{}x{}", o.width, o.height),
                                   "-framerate",      "24",    "-i",           "-"};
  args.insert(args.end(), output_args.begin(), output_args.end());
  args.push_back(out.string());
  // These pointers lead into the strings of args, which must not change from here until the
  // process has been spawned.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int in[2];
  if (::pipe(in) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  // The child must not keep the write end open, or it would never see the end of its input and the
  // waitpid below would not return.
  posix_spawn_file_actions_addclose(&fa, in[1]);
  auto t = Clock::now();
  pid_t pid;
  // Reports failure through its return value, not through errno.
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  if (rc != 0) return -1;
  for (std::uint32_t i = 0; i < o.frames; ++i) {
    const auto& f = frames[i % frames.size()];
    // A frame is far larger than a pipe usually holds, so a write may take only part of it; done
    // marks where the next one goes on.
    for (std::size_t done = 0; done < f.size();) {
      ssize_t n = ::write(in[1], f.data() + done, f.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  ::close(in[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Taken after the child has exited, so encoding what was still buffered and completing the file
  // are included.
  double s = seconds_since(t);
  // A write that failed above is not reported by itself; the exit status of the encoder decides
  // whether the time is valid.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

// Seconds for writing files of exactly these sizes from a frame-sized buffer
// filled beforehand, as a program that already holds its frames would.
double plain_write(const fs::path& folder, const std::vector<std::uintmax_t>& sizes) {
  fs::create_directories(folder);
  std::uintmax_t largest = 0;
  for (auto s : sizes) largest = std::max(largest, s);
  // One buffer as large as the largest file serves them all. It is filled before the clock starts,
  // so neither allocation nor filling is timed.
  std::vector<std::uint8_t> data(largest, 0x5A);
  auto t = Clock::now();
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    int fd = ::open((folder / fmt::format("plain_{:05}", i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return -1;
    for (std::uintmax_t done = 0; done < sizes[i];) {
      ssize_t n = ::write(fd, data.data() + done, sizes[i] - done);
      if (n <= 0) break;
      done += static_cast<std::uintmax_t>(n);
    }
    ::close(fd);
  }
  // Nothing forces the data to disk, so this is the speed of handing it to the system, which may
  // still hold it in its cache.
  return seconds_since(t);
}

// The order is that of the directory, not of the frames, which does not matter for totals or for
// the plain write. The folder must exist, or the iterator throws.
std::vector<std::uintmax_t> sizes_in(const fs::path& folder) {
  std::vector<std::uintmax_t> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.file_size());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // An option that needs a value takes the next argument as well. As the last argument without its
  // value it falls through to the usage text.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--uhd") {
      o.width = 3840;
      o.height = 2160;
    } else if (a == "--frames" && i + 1 < argc) {
      o.frames = static_cast<std::uint32_t>(std::stoul(argv[++i]));
    } else if (a == "--runs" && i + 1 < argc) {
      // At least one counted run must follow the warm-up, so 0 becomes 1.
      o.runs = std::max(1, std::stoi(argv[++i]));
    } else if (a == "--only" && i + 1 < argc) {
      o.only = argv[++i];
    } else if (a == "--dir" && i + 1 < argc) {
      o.dir = argv[++i];
    } else {
      fmt::print(stderr, "usage: writers_bench [--uhd] [--frames N] [--runs N] [--only KEY] [--dir FOLDER]\n");
      return 2;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  // A private home: the session's folder checks and keep-awake hold touch nothing of the user's.
  std::string tmpl = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
  // mkdtemp replaces the X characters inside tmpl and returns that same buffer.
  fs::path home = ::mkdtemp(tmpl.data());
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  // The default lies under home and is removed with it at the end, while a folder given with --dir
  // stays. That option also decides which disk is measured.
  if (o.dir.empty()) o.dir = home / "out";
  fs::create_directories(o.dir);

  // Four pictures are made once and sent in rotation in all the tests.
  auto frames = make_frames(o, 4);
  // Twelve 1080p frames of 8.3 MB come to 99.5, printed as 100.
  const double mb = static_cast<double>(frames[0].size()) * o.frames / 1e6;
  fmt::print("{} frames of {}x{} ({:.0f} MB of RGBA), {} cores, best of {} runs\n", o.frames, o.width, o.height, mb,
             std::thread::hardware_concurrency(), o.runs);

  fmt::print("\nProRes: session writer against ffmpeg -c:v prores_ks with the same conversion\n");
  // The key names the format and the output file alike; args are the encoder's matching output
  // options. The 422 format has no alpha, so its chain multiplies the colour by alpha before alpha
  // is dropped.
  struct ProRes {
    const char* key;
    std::vector<std::string> args;
  } prores[] = {
      {"prores4444",
       {"-vf", "scale=out_color_matrix=bt709:out_range=limited,format=yuva444p10le", "-c:v", "prores_ks", "-profile:v",
        "4444", "-threads", "0"}},
      {"prores422hq",
       {"-vf", "format=gbrap,premultiply=inplace=1,scale=out_color_matrix=bt709:out_range=limited,format=yuv422p10le",
        "-c:v", "prores_ks", "-profile:v", "hq", "-threads", "0"}},
  };
  for (const auto& p : prores) {
    if (!o.only.empty() && o.only != p.key) continue;
    double ours = 1e9, theirs = 1e9;
    // Pass 0 is the uncounted warm-up, so 5 runs mean 6 passes. Within a pass both sides take
    // their turn.
    for (int run = 0; run <= o.runs; ++run) {
      double a = through_session(o, frames, {p.key}, p.key);
      double b = encoder_alone(o, frames, p.args, o.dir / (std::string(p.key) + "_ffmpeg.mov"));
      if (run == 0) continue;  // warm-up
      ours = std::min(ours, a);
      theirs = std::min(theirs, b);
    }
    // The best values are seconds, so the ratio is inverted to compare speeds: 2 s for the writer
    // against 4 s for ffmpeg prints 2.00x.
    fmt::print("  {:<12} writer {:6.1f} fps   ffmpeg {:6.1f} fps   ratio {:.2f}x\n", p.key, o.frames / ours,
               o.frames / theirs, theirs / ours);
    fs::remove(o.dir / (std::string(p.key) + ".mov"));
    fs::remove(o.dir / (std::string(p.key) + "_ffmpeg.mov"));
  }

  fmt::print("\nSequences against a plain write of the same bytes (EXR: of its uncompressed half data)\n");
  std::vector<SharedFrame> shared;
  // The copies are made once, outside the timed part; writer_alone then passes on pointers only.
  for (const auto& f : frames) shared.push_back(std::make_shared<const std::vector<std::uint8_t>>(f));
  struct Seq {
    const char* key;
    std::uint32_t bits;
    dpx::SequenceKind kind;
  } seqs[] = {{"dpx", 10, dpx::SequenceKind::dpx},
              {"dpx16", 16, dpx::SequenceKind::dpx},
              {"tiff", 16, dpx::SequenceKind::tiff},
              {"exr", 16, dpx::SequenceKind::exr}};
  for (const auto& q : seqs) {
    if (!o.only.empty() && o.only != q.key) continue;
    // Must match the folder the session writes for basename "seq" and this key, since the file
    // sizes are read from it.
    fs::path folder = o.dir / (std::string("seq_") + q.key);
    dpx::SequenceSpec spec;
    // Kept apart from the session's folder and emptied after each use, so both lane tests start
    // without old files.
    spec.folder = o.dir / "alone";
    spec.width = o.width;
    spec.height = o.height;
    spec.fps_num = 24;
    spec.fps_den = 1;
    spec.bits = q.bits;
    spec.tiff = q.kind == dpx::SequenceKind::tiff;
    spec.kind = q.kind;
    double session = 1e9, alone = 1e9, one_lane = 1e9, plain = 1e9;
    std::uintmax_t bytes = 0;
    for (int run = 0; run <= o.runs; ++run) {
      // The session has to run first, because the files it leaves supply the sizes for the plain
      // write.
      double a = through_session(o, frames, {q.key}, "seq");
      auto sizes = sizes_in(folder);
      fs::remove_all(folder);
      double b = writer_alone(o, shared, spec);
      fs::remove_all(spec.folder);
      double b1 = writer_alone(o, shared, spec, 1);
      fs::remove_all(spec.folder);
      // Four half-float channels of 2 bytes make 8 bytes a pixel, or 16,588,800 for a 1080p frame.
      // This replaces the compressed sizes but keeps the number of files.
      if (q.kind == dpx::SequenceKind::exr)
        for (auto& s : sizes) s = std::uintmax_t{o.width} * o.height * 8;
      bytes = 0;
      for (auto s : sizes) bytes += s;
      // The time is returned before the folder is removed, so the clean-up is not part of it.
      double c = plain_write(o.dir / "plain", sizes);
      fs::remove_all(o.dir / "plain");
      if (run == 0) continue;  // warm-up
      session = std::min(session, a);
      alone = std::min(alone, b);
      one_lane = std::min(one_lane, b1);
      plain = std::min(plain, c);
    }
    // Percentages set each speed against the plain write: 0.5 s for plain and 1 s for the session
    // print 50%.
    fmt::print(
        "  {:<6} session {:6.1f} fps {:3.0f}%   writer alone {:6.1f} fps {:3.0f}% ({} lanes; one lane {:6.1f} fps)   "
        "plain {:6.1f} fps ({:5.0f} MB/s)\n",
        q.key, o.frames / session, 100 * plain / session, o.frames / alone, 100 * plain / alone, dpx::kWriteLanes,
        o.frames / one_lane, o.frames / plain, bytes / plain / 1e6);
    if (q.kind != dpx::SequenceKind::exr) continue;
    // The encoder's own EXR writer on the same frames: with the linearising
    // chain, and with only the float conversion it needs (the encoder alone).
    const std::string lin =
        "zscale=transferin=iec61966-2-1:transfer=linear:primariesin=709:primaries=709:rangein=full:range=full,"
        "format=gbrapf32le,premultiply=inplace=1";
    // Four combinations are timed: two compressions, each with and without the linearising chain.
    for (const char* zip : {"zip1", "zip16"}) {
      for (bool chain : {true, false}) {
        std::vector<std::string> args = {"-vf",          chain ? lin : std::string("format=gbrapf32le"),
                                         "-c:v",         "exr",
                                         "-format",      "half",
                                         "-compression", zip,
                                         "-threads",     "0"};
        fs::path out = o.dir / "ffmpeg_exr";
        double best = 1e9;
        for (int run = 0; run <= o.runs; ++run) {
          // ffmpeg does not create the folder for a numbered image sequence, so it must exist
          // before each run.
          fs::create_directories(out);
          double t = encoder_alone(o, frames, args, out / "frame_%05d.exr");
          fs::remove_all(out);
          // Drops the warm-up and also failed runs, whose -1 would otherwise win as the lowest
          // time. If none succeeds, best stays at 1e9 and the speed prints as 0.0.
          if (run > 0 && t > 0) best = std::min(best, t);
        }
        // The last figure uses the writer's best time from the runs above: 3 s for ffmpeg against
        // 1.5 s gives 2.00x.
        fmt::print("         ffmpeg exr {:<5} {:<13} {:6.1f} fps   writer alone {:.2f}x\n", zip,
                   chain ? "linearised" : "float only", o.frames / best, best / alone);
      }
    }
  }
  fs::remove_all(home);
  return 0;
}
