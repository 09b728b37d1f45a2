// The Numbers converter over LibreOffice headless: a private profile per call
// with macros switched off, an argument vector, and a time limit.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "numbers/numbers.hpp"

namespace orvane::numbers {

inline const std::filesystem::path kSoffice = "/usr/bin/soffice";

std::vector<std::string> soffice_args(const std::filesystem::path& document, const std::filesystem::path& out_dir,
                                      const std::filesystem::path& profile);

// Writes the profile's settings: no macro is ever run, whatever the file holds.
Status write_profile(const std::filesystem::path& profile);

Result<orvane::numbers::Converted> convert_with_soffice(const std::filesystem::path& document,
                                                        const std::filesystem::path& out_dir,
                                                        std::chrono::seconds limit,
                                                        const std::filesystem::path& program = kSoffice);

}  // namespace orvane::numbers
