// Test tool: runs catalogue commands through the same dispatcher as the app,
// without any window.
//   orvane-call NAME [JSON-ARGS] [--body FILE] [--header KEY=VALUE]...
//   orvane-call -     one call a line on standard input, answers one a line
#include <openssl/evp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatch.hpp"
#include "exports/export_state.hpp"
#include "splash/splash.hpp"

using namespace orvane;
using commands::json;

namespace {

struct Parsed {
  commands::CommandCall call;
  std::string error;
};

std::string base64(const commands::Bytes& b) {
  std::string out(4 * ((b.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(), static_cast<int>(b.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Applies one option word (--body FILE, --header KEY=VALUE); `next` yields its value.
template <class Next>
void apply_option(Parsed& p, std::string_view w, Next next) {
  if (w == "--body") {
    std::ifstream in(next(), std::ios::binary);
    if (!in)
      p.error = "orvane-call: cannot read the body file";
    else
      p.call.body = commands::Bytes(std::istreambuf_iterator<char>(in), {});
  } else if (w == "--header") {
    std::string kv = next();
    auto eq = kv.find('=');
    if (eq == std::string::npos) {
      p.error = "orvane-call: --header takes KEY=VALUE";
      return;
    }
    std::string key = kv.substr(0, eq);
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    p.call.headers[key] = kv.substr(eq + 1);
  } else {
    p.error = "orvane-call: unexpected word " + std::string(w);
  }
}

// Splits the words of one call; the JSON argument may hold spaces.
Parsed parse_words(std::string_view line) {
  Parsed p;
  auto skip = [&] {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  };
  auto word = [&] {
    skip();
    std::size_t n = 0;
    while (n < line.size() && !std::isspace(static_cast<unsigned char>(line[n]))) ++n;
    std::string w(line.substr(0, n));
    line.remove_prefix(n);
    return w;
  };
  p.call.name = word();
  p.call.body = json::object();
  skip();
  if (!line.empty() && (line.front() == '{' || line.front() == '[' || line.front() == '"' || line.front() == 'n')) {
    // Find where the JSON value ends by letting the parser consume a prefix.
    std::size_t depth = 0, end = 0;
    bool in_str = false, esc = false;
    for (; end < line.size(); ++end) {
      char c = line[end];
      if (in_str) {
        if (esc)
          esc = false;
        else if (c == '\\')
          esc = true;
        else if (c == '"')
          in_str = false;
        if (!in_str && depth == 0) {
          ++end;
          break;
        }
        continue;
      }
      if (c == '"')
        in_str = true;
      else if (c == '{' || c == '[')
        ++depth;
      else if (c == '}' || c == ']') {
        if (--depth == 0) {
          ++end;
          break;
        }
      } else if (depth == 0 && std::isspace(static_cast<unsigned char>(c)))
        break;
    }
    auto v = json::parse(line.substr(0, end), nullptr, false);
    if (v.is_discarded()) {
      p.error = "orvane-call: the arguments are not JSON";
      return p;
    }
    p.call.body = v;
    line.remove_prefix(end);
  }
  for (std::string w = word(); !w.empty() && p.error.empty(); w = word()) apply_option(p, w, word);
  return p;
}

struct Tool {
  ManagedState state;
  commands::WorkerPool pool{4};
  commands::CommandContext ctx{state, pool, nullptr};

  Tool() {
    state.manage<exports::ExportState>();
    state.manage<splash::Splash>();
  }
  // As the application's exit path: a render in progress leaves nothing behind.
  ~Tool() { abort_exports(); }

  std::mutex ending;
  void abort_exports() {
    std::lock_guard lock(ending);
    if (auto* e = state.try_get<exports::ExportState>()) e->abort_any();
  }

  Result<commands::Reply> call(commands::CommandCall call) {
    std::promise<Result<commands::Reply>> done;
    auto answered = done.get_future();
    std::string name = call.name;
    if (!commands::dispatch_command(std::move(call), ctx,
                                    [&done](Result<commands::Reply> r) { done.set_value(std::move(r)); })) {
      return fail(commands::not_found(name));
    }
    return answered.get();
  }
};

int one_line_mode(Tool& tool) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto p = parse_words(line);
    if (!p.error.empty()) {
      std::cerr << p.error << "\n";
      return 1;
    }
    auto r = tool.call(std::move(p.call));
    if (!r) {
      std::cerr << r.error() << "\n";
      return 1;
    }
    if (auto* raw = std::get_if<commands::RawReply>(&*r))
      std::cout << base64(raw->bytes) << "\n";
    else
      std::cout << std::get<json>(*r).dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    std::cout.flush();
  }
  return 0;
}

}  // namespace

// SIGTERM and SIGINT end the tool the way quitting ends the application.
void watch_termination(Tool& tool) {
  std::thread([&tool] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    int sig = 0;
    if (sigwait(&set, &sig) == 0) {
      // Held until the end, so the main thread cannot be midway through the same stop.
      std::lock_guard lock(tool.ending);
      if (auto* e = tool.state.try_get<exports::ExportState>()) e->abort_any();
      std::fflush(stdout);
      ::_exit(128 + sig);
    }
  }).detach();
}

int run_calls(Tool& tool, int argc, char** argv);

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigaddset(&term, SIGINT);
  pthread_sigmask(SIG_BLOCK, &term, nullptr);  // before any thread starts, so only the watcher takes them
  if (argc < 2) {
    std::cerr << "usage: orvane-call NAME [JSON-ARGS] [--body FILE] [--header KEY=VALUE]... | orvane-call -\n";
    return 2;
  }
  // Never destroyed: the signal watcher may still reach it while main returns.
  Tool& tool = *new Tool;
  watch_termination(tool);
  int rc = run_calls(tool, argc, argv);
  tool.abort_exports();
  return rc;
}

int run_calls(Tool& tool, int argc, char** argv) {
  if (std::string_view(argv[1]) == "-") return one_line_mode(tool);
  // Each option's value is its own shell word, so file names may hold spaces.
  Parsed p;
  p.call.name = argv[1];
  p.call.body = json::object();
  int i = 2;
  if (i < argc && std::string_view(argv[i]).substr(0, 2) != "--") {
    auto v = json::parse(argv[i++], nullptr, false);
    if (v.is_discarded())
      p.error = "orvane-call: the arguments are not JSON";
    else
      p.call.body = v;
  }
  for (; i < argc && p.error.empty(); ++i) {
    apply_option(p, argv[i], [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; });
  }
  if (!p.error.empty()) {
    std::cerr << p.error << "\n";
    return 2;
  }
  auto r = tool.call(std::move(p.call));
  if (!r) {
    std::cerr << r.error() << "\n";
    return 1;
  }
  if (auto* raw = std::get_if<commands::RawReply>(&*r)) {
    std::fwrite(raw->bytes.data(), 1, raw->bytes.size(), stdout);
  } else {
    std::cout << std::get<json>(*r).dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
  }
  return 0;
}
