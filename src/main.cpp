// Orvane's native host.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/run.hpp"

namespace {

// The script engine sizes its heaps by the machine's memory: from 16 GB up it
// lets a heap grow to about four times what survived the last full collection
// before the next, so the garbage of an editing session stayed resident (300
// MB more after ten minutes on a large roll). A growth of a quarter holds each
// heap near what it keeps, for a concurrent collection every few seconds. The
// web view's processes inherit it; a value given from outside wins.
void bound_script_heaps() { ::setenv("JSC_heapGrowthMaxIncrease", "0.25", 0); }

// Frames cross this process and the web view's processes in large buffers, and
// first touches of fresh pages dominate their cost: transparent huge pages cut
// that several times over, and frame-sized blocks freed stay with the C
// library (not handed back to the kernel) so the next frame's reuse them. The C
// library reads the settings only at start, so the program restarts itself
// once with them (children inherit them).
void prefer_huge_pages(char** argv) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb")) return;
  // 32 MiB is the largest block the C library will serve from its heaps.
  std::string value =
      "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456";
  if (tunables && *tunables) value = std::string(tunables) + ":" + value;
  if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", argv);  // if that fails, run without
}

}  // namespace

int main(int argc, char** argv) {
  bound_script_heaps();
  prefer_huge_pages(argv);
  orvane::run::run_app(argc, argv);
  return 0;
}
