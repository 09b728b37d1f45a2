// Orvane's native host.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/run.hpp"

namespace {

// Frames cross this process and the web view's processes in freshly allocated
// buffers, and first touches of fresh pages dominate their cost; transparent
// huge pages cut that several times over. The C library reads the setting only
// at start, so the program restarts itself once with it (children inherit it).
void prefer_huge_pages(char** argv) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb")) return;
  std::string value = "glibc.malloc.hugetlb=1";
  if (tunables && *tunables) value = std::string(tunables) + ":" + value;
  if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", argv);  // if that fails, run without
}

}  // namespace

int main(int argc, char** argv) {
  prefer_huge_pages(argv);
  orvane::run::run_app(argc, argv);
  return 0;
}
