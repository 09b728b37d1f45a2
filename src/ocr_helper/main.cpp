// orvane-ocr: reads the text of one picture, or counts or reads one page of a
// PDF, for the application. The bytes arrive on standard input and one JSON
// object leaves on standard output. Third-party files are decoded only here,
// so that a crash or a decompression bomb ends this process and nothing else.
//   orvane-ocr picture | pdf-pages | pdf-page FIRST COUNT
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "ocr/texts.hpp"
#include "ocr/readers.hpp"

using nlohmann::json;
namespace o = orvane::ocr;
namespace po = orvane::ocr;

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "no system call filter for this architecture"
#endif

// No sockets of any kind: the decoders have no business on a network.
bool forbid_sockets() {
  sock_filter filter[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
    // The x32 numbering would be a way around the rule below.
    BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
#endif
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog prog{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

// Ends with the application, holds no descriptor of it, reaches no network.
bool lock_down(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) return false;
  ::close_range(3, ~0u, 0);
  return forbid_sockets();
}

std::vector<std::uint8_t> read_all_input() {
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n > 0)
      bytes.insert(bytes.end(), buf, buf + n);
    else if (n == 0 || errno != EINTR)
      return bytes;
  }
}

std::string failed(std::string_view why) { return fmt::format("{}{}", o::kFailed, why); }

template <class T>
json answer(const orvane::Result<T>& r, const char* key) {
  if (!r) return {{"error", r.error()}};
  return {{key, *r}};
}

json run(std::string_view what, char** rest, const std::vector<std::uint8_t>& bytes) {
  if (what == "picture") {
    auto page = po::recognize_picture(bytes);
    if (!page) return {{"error", page.error()}};
    return {{"pages", json::array({*page})}};
  }
  if (what == "pdf-pages") return answer(po::pdf_page_count(bytes), "count");
  if (what == "pdf-page" && rest[0] && rest[1]) {
    return answer(po::recognize_pdf_pages(bytes, std::atoi(rest[0]), std::atoi(rest[1])), "pages");
  }
  return {{"error", failed("the reader was asked for something it does not do.")}};
}

}  // namespace

int main(int argc, char** argv) {
  json out;
  if (argc < 2) {
    std::fprintf(stderr, "usage: orvane-ocr picture | pdf-pages | pdf-page FIRST COUNT\n");
    return 2;
  }
  if (!lock_down(::getppid())) {
    out = {{"error", failed("the reader could not be shut off from the network.")}};
  } else {
    try {
      auto bytes = read_all_input();
      out = run(argv[1], argv + 2, bytes);
    } catch (const std::bad_alloc&) {
      out = {{"error", failed("it needed more memory than it may use.")}};
    } catch (const std::exception&) {
      out = {{"error", failed("the page could not be read.")}};
    }
  }
  auto text = out.dump(-1, ' ', false, json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return 0;
}
