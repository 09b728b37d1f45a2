// Numbers documents converted to Excel workbooks for the spreadsheet reader:
// the document's bytes in, the workbook's bytes out, both as base64 text. The
// converter is a seam; the application's one runs LibreOffice headless.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvane::numbers {

// Numbered temporary names, so two made in the same millisecond differ.
inline std::atomic<std::uint64_t> NEXT{0};

inline constexpr std::string_view kGuidance =
    "Couldn't convert the Numbers file. Make sure LibreOffice Calc is installed (the libreoffice-calc-nogui "
    "package), or export to Excel/CSV from Numbers.";
inline constexpr std::chrono::seconds kLimit{120};

// "{prefix}-{pid}-{ms since the epoch}-{sequence}.{extension}" in `dir`.
std::filesystem::path temp_path(std::string_view prefix, std::string_view extension, const std::filesystem::path& dir);

struct Converted {
  bool ok = false;
  bool timed_out = false;
  std::string err;
};

// Converts `document` into `<stem>.xlsx` inside `out_dir` within `limit`.
using Converter = std::function<Result<Converted>(const std::filesystem::path& document,
                                                  const std::filesystem::path& out_dir, std::chrono::seconds limit)>;

// A ZIP package holding a Numbers document's index, as every Numbers version writes.
bool is_numbers_document(std::span<const std::uint8_t> bytes);

// Some worksheet of the workbook holds a cell.
bool workbook_has_cells(std::span<const std::uint8_t> xlsx);

Result<std::string> numbers_bytes_to_xlsx(std::string_view b64, const Converter& convert,
                                          std::chrono::seconds limit = kLimit);

}  // namespace orvane::numbers
