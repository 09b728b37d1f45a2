// Runs the recognition helper, the small program that decodes untrusted
// pictures and PDFs away from the application: bytes in on its standard input,
// one JSON answer out, inside memory, processor-time and wall-clock limits.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace orvane::ocr {

inline constexpr const char* kHelperName = "orvane-ocr";

// Time limits are per page read; memory is per run, pages being read one by one.
struct Limits {
  std::uint64_t memory_bytes = std::uint64_t{3} << 30;  // address space of one helper
  unsigned cpu_seconds = 120;
  std::chrono::milliseconds wall{180'000};
  std::filesystem::path helper;  // empty: the helper beside the running program
};

// The helper's answer object ("pages" or "count"); its "error" text, or a
// "Text recognition failed: " text when it could not start, overran a limit,
// died or answered nonsense.
Result<nlohmann::json> run_helper(std::span<const std::uint8_t> bytes, const std::vector<std::string>& args,
                                  const Limits& limits, unsigned pages = 1);

std::filesystem::path helper_beside_program();

}  // namespace orvane::ocr
