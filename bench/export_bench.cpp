// The export session alone on given frames: begin, every frame written, finish,
// timed as frames per second, so that the whole render road can be set beside it,
// with the processor time it took (its own threads and the encoder's).
//   export_bench --raw FILE --size WxH --format KEY [--frames N]
// FILE holds raw RGBA frames of that size back to back; at most 16 of them are
// held in memory and sent in turn when N asks for more.
#include <signal.h>
#include <sys/resource.h>
#include <stdlib.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exports/export_state.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using Clock = std::chrono::steady_clock;

namespace {
// Processor seconds used so far by this process and its ended children.
double cpu_seconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    ::getrusage(who, &u);
    for (const timeval& t : {u.ru_utime, u.ru_stime}) total += static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
  }
  return total;
}
}  // namespace

int main(int argc, char** argv) {
  fs::path raw;
  std::string format;
  std::uint32_t width = 0, height = 0, frames = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--raw")
      raw = v;
    else if (a == "--format")
      format = v;
    else if (a == "--frames")
      frames = static_cast<std::uint32_t>(std::stoul(v));
    else if (a == "--size")
      std::sscanf(v.c_str(), "%ux%u", &width, &height);
  }
  if (raw.empty() || format.empty() || width == 0 || height == 0) {
    fmt::print(stderr, "usage: export_bench --raw FILE --size WxH --format KEY [--frames N]\n");
    return 2;
  }
  const std::size_t bytes = std::size_t{width} * height * 4;
  std::vector<std::vector<std::uint8_t>> held;
  std::ifstream in(raw, std::ios::binary);
  while (held.size() < 16) {
    std::vector<std::uint8_t> f(bytes);
    if (!in.read(reinterpret_cast<char*>(f.data()), static_cast<std::streamsize>(bytes))) break;
    held.push_back(std::move(f));
  }
  if (held.empty()) {
    fmt::print(stderr, "export_bench: no whole frame in {}\n", raw.string());
    return 1;
  }
  if (frames == 0) frames = static_cast<std::uint32_t>(fs::file_size(raw) / bytes);

  ::signal(SIGPIPE, SIG_IGN);
  // A private home: the session's folder checks and keep-awake hold touch nothing of the user's.
  std::string tmpl = (fs::temp_directory_path() / "orvane-export-bench-XXXXXX").string();
  fs::path home = ::mkdtemp(tmpl.data());
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);

  exports::ExportState state;
  exports::BeginRequest req;
  req.out_dir = home / "out";
  req.basename = "bench";
  req.width = width;
  req.height = height;
  req.fps_num = 24;
  req.fps_den = 1;
  req.formats = {format};
  req.frames = frames;
  auto t = Clock::now();
  const double cpu = cpu_seconds();
  auto begun = state.begin(req);
  int status = 0;
  if (!begun) {
    fmt::print(stderr, "begin: {}\n", begun.error());
    status = 1;
  } else {
    for (std::uint32_t i = 0; i < frames && status == 0; ++i) {
      if (auto s = state.write(begun->session, i, held[i % held.size()]); !s) {
        fmt::print(stderr, "write: {}\n", s.error());
        status = 1;
      }
    }
    if (status == 0) {
      if (auto s = state.finish(begun->session); !s) {
        fmt::print(stderr, "finish: {}\n", s.error());
        status = 1;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t).count();
  const double used = cpu_seconds() - cpu;
  if (status == 0)
    fmt::print("{} {}x{} {} frames {:.3f} s {:.2f} fps, processor {:.3f} s\n", format, width, height, frames, seconds,
               frames / seconds, used);
  std::error_code ec;
  fs::remove_all(home, ec);
  return status;
}
