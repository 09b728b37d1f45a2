// Text recognition end to end (bytes in, pages out, through the helper
// process): a scanned ten-page call sheet at 200 dpi, one page and ten pages on
// one core, ten pages on every core, and four such files at once.
// Run: build/ocr_bench
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "commands/pool.hpp"
#include "ocr/ocr.hpp"
#include "tests/ocr_fixtures.hpp"
#include "tests/test_support.hpp"

using namespace orvane;
using namespace orvane::ocr_fixtures;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Processor time of the helpers that have ended, which a loaded machine does not inflate.
double helper_cpu_seconds() {
  // RUSAGE_CHILDREN covers children that have ended and been waited for; a helper still running
  // adds nothing yet.
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return secs(u.ru_utime) + secs(u.ru_stime);
}

// Totals of one read_all call. Pages and items come from the files that succeeded, and ok turns
// false as soon as one file fails.
struct Run {
  double seconds = 0, cpu = 0;
  std::size_t pages = 0, items = 0;
  bool ok = true;
};

// Every file at once on a queue of `cores` runs; the time until the last answer.
Run read_all(const std::vector<std::shared_ptr<const Bytes>>& files, unsigned cores) {
  // Declared before the queue, whose callable refers to it, so that the pool is destroyed after
  // the queue.
  commands::WorkerPool pool(cores);
  ocr::Queue queue{[&pool](ocr::Job job) { pool.spawn(std::move(job)); }, cores};
  std::vector<std::future<Result<ocr::Pages>>> answers;
  auto t0 = Clock::now();
  double cpu0 = helper_cpu_seconds();
  for (const auto& f : files) {
    // A promise cannot be copied, so the callback holds it through a shared pointer, which also
    // keeps it alive until the answer arrives.
    auto done = std::make_shared<std::promise<Result<ocr::Pages>>>();
    answers.push_back(done->get_future());
    ocr::recognize(f, true, queue, [done](Result<ocr::Pages> r) { done->set_value(std::move(r)); });
  }
  Run run;
  for (auto& a : answers) {
    // Blocks until that file's callback has run. A failed file does not end the loop, so all
    // answers are in before the queue and pool go out of scope.
    auto r = a.get();
    if (!r) {
      std::fprintf(stderr, "recognition failed: %s\n", r.error().c_str());
      run.ok = false;
      continue;
    }
    run.pages += r->size();
    for (const auto& p : *r) run.items += p.items.size();
  }
  run.seconds = seconds_since(t0);
  // The counter runs for the whole process, so the difference from cpu0 is this run's share.
  run.cpu = helper_cpu_seconds() - cpu0;
  return run;
}

Run best_of(int n, const std::vector<std::shared_ptr<const Bytes>>& files, unsigned cores) {
  // The first read counts as one of the n. The fastest run is returned whole, so its processor
  // time and counts belong with its seconds.
  Run best = read_all(files, cores);
  for (int i = 1; i < n; ++i) {
    Run r = read_all(files, cores);
    if (r.seconds < best.seconds) best = r;
  }
  return best;
}

void print(const char* what, const Run& r) {
  // With no pages read the division is by 1, so a failed run still prints finite figures.
  double pages = r.pages ? double(r.pages) : 1.0;
  std::printf("%-30s %6.2f s  %3zu pages  %4zu items  %.2f s/page  helper cpu %.2f s/page\n", what, r.seconds, r.pages,
              r.items, r.seconds / pages, r.cpu / pages);
}

}  // namespace

int main() {
  TempDir dir;
  std::vector<PdfPage> pages;
  for (int i = 0; i < 10; ++i) {
    // The same two files are overwritten for each page, so the JPEG's bytes must be read into
    // pages before the next turn.
    auto pgm = dir.path / "page.pgm", jpg = dir.path / "page.jpg";
    auto rows = crew_rows(30, 1700, 34);
    // The day number makes the title differ from page to page.
    rows.push_back({"CALL SHEET  DAY " + std::to_string(i + 1), 68, 60, 40});
    if (!draw(pgm, 1700, 2200, rows) || !convert({pgm.string(), "-quality", "85", jpg.string()})) {
      std::fprintf(stderr, "could not draw the call sheet (ImageMagick's convert)\n");
      return 1;
    }
    // 1700 x 2200 pixels at 200 dpi are 8.5 x 11 inches, which is 612 x 792 points at 72 to the
    // inch.
    pages.push_back({file_bytes(jpg), 1700, 2200, 612, 792, 0});
  }
  auto one = std::make_shared<const Bytes>(image_pdf({pages.front()}));
  auto ten = std::make_shared<const Bytes>(image_pdf(pages));
  // hardware_concurrency may return 0 when the number is unknown.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  double load[1] = {0};
  ::getloadavg(load, 1);
  std::printf("load average at start %.1f (figures are only comparable on an idle machine)\n", load[0]);
  std::printf("scanned call sheet: 10 pages of 1700 x 2200 px, 91 phrases a page; %u cores\n", cores);

  Run page = best_of(3, {one}, 1);
  print("one page, one core", page);
  Run ten_one = read_all({ten}, 1);
  print("ten pages, one core", ten_one);
  Run ten_all = best_of(2, {ten}, cores);
  print("ten pages, every core", ten_all);
  // The four entries share one copy of the bytes and one queue, so they compete for the same
  // cores.
  Run four = read_all({ten, ten, ten, ten}, cores);
  print("four ten-page files at once", four);

  std::printf("one dense page on one core: %.2f s (goal under 1.5 s)\n", page.seconds);
  // Perfect scaling on 8 cores would give 0.125, and on 4 cores 0.25.
  std::printf("ten pages on every core / on one core: %.3f (goal under 0.25)\n", ten_all.seconds / ten_one.seconds);
  // A result of 1 means that four files together took as long as four read one after another.
  std::printf("four files at once / four times one file: %.3f\n", four.seconds / (4 * ten_all.seconds));
  return page.ok && ten_one.ok && ten_all.ok && four.ok ? 0 : 1;
}
