// Figures of the production and revision stores as autosave and the home
// screen use them: listing 1,000 productions of about 200 KB (the first
// listing of all, a new run's first listing from the listing index, and the
// listings after that), and one revision save with its thinning in a folder of
// 100 revisions of about 1 MB.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "disk/write_atomic.hpp"
#include "disk/paths.hpp"
#include "projects/projects.hpp"
#include "revisions/revisions.hpp"
#include "../tests/temp_home.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using json = nlohmann::json;

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A roll of about `bytes` of JSON: blocks of credit rows.
json roll_of(std::size_t bytes) {
  json blocks = json::array();
  std::size_t size = 0;
  for (int b = 0; size < bytes; ++b) {
    json rows = json::array();
    for (int r = 0; r < 40; ++r) {
      json row = {{"id", "r" + std::to_string(b * 40 + r) + "_k3x9q"},
                  {"role", "Assistant Production Coordinator"},
                  {"names", {"Alexandra Montgomery-Whitfield", "Jonathan Q. Abernathy"}}};
      size += row.dump().size() + 1;
      rows.push_back(std::move(row));
    }
    blocks.push_back(
        {{"id", "b" + std::to_string(b) + "_a1b2c"}, {"type", "pairs"}, {"heading", "Production"}, {"rows", rows}});
  }
  return {{"version", 7}, {"config", {{"width", 3840}, {"height", 2160}, {"fps", 24}}}, {"blocks", blocks}};
}

}  // namespace

int main() {
  TempHome home;
  constexpr int kProductions = 1000, kRevisions = 100;

  // Productions written as another session would have left them.
  std::string roll = roll_of(200'000).dump();
  fs::path pdir = *projects::projects_dir();
  for (int i = 0; i < kProductions; ++i) {
    std::string id = "p" + std::to_string(i);
    std::string text = R"({"id":")" + id + R"(","name":"Production )" + std::to_string(i) + R"(","updatedAt":)" +
                       std::to_string(1'700'000'000'000 + i) + R"(,"version":3,"roll":)" + roll + "}";
    fs::path file = pdir / (id + ".orvane");
    fsutil::write_atomic(file, text, [](fsutil::WriteStep) { return std::error_code{}; });
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  // Left by another session: changed more than a second before anything lists them.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  auto t0 = std::chrono::steady_clock::now();
  auto listed = projects::list_projects();
  double cold = ms_since(t0);
  constexpr int kRounds = 20;
  double indexed = 0;
  for (int i = 0; i < kRounds; ++i) {
    projects::forget_listing();
    t0 = std::chrono::steady_clock::now();
    listed = projects::list_projects();
    indexed += ms_since(t0) / kRounds;
  }
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) listed = projects::list_projects();
  double warm = ms_since(t0) / kRounds;
  std::printf(
      "list_projects: %zu productions of %.0f KB: first listing %.1f ms, a new run's first listing from the index "
      "%.1f ms, later listings %.2f ms (goal < 100 ms)\n",
      listed ? listed->size() : 0, roll.size() / 1000.0, cold, indexed, warm);

  // Revisions: all under an hour old, so thinning keeps every one of them.
  std::string big = roll_of(1'000'000).dump();
  const std::uint64_t now = 1'700'000'000'000;
  fs::path rdir = *revisions::project_revs_dir("p0");
  for (int i = 0; i < kRevisions; ++i) {
    std::string text = R"({"label":null,"revId":"r)" + std::to_string(i) + R"(","savedAt":)" +
                       std::to_string(now - 30'000 * (i + 1)) + R"(,"roll":)" + big + "}";
    fsutil::write_atomic(rdir / ("r" + std::to_string(i) + ".json"), text);
  }
  std::string body = R"({"label":null,"roll":)" + big + "}";
  Clock clock = [&] { return now; };
  t0 = std::chrono::steady_clock::now();
  revisions::save_revision("p0", "autosave", body, clock);
  double first = ms_since(t0);
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) revisions::save_revision("p0", "autosave", body, clock);
  double later = ms_since(t0) / kRounds;
  auto revs = revisions::list_revisions("p0");
  std::printf(
      "save_revision with thinning: %zu revisions of %.0f KB: first save %.1f ms, later saves %.2f ms (goal < 50 ms)\n",
      revs ? revs->size() : 0, big.size() / 1000.0, first, later);
  return 0;
}
