// E-mail addresses of the user's contacts by name, from the vCard folder
// ($XDG_DATA_HOME/contacts: one .vcf file per contact or several contacts per
// file, in address-book folders). A name matching more than three contacts
// gives nothing rather than a guess.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvane::contacts {

// "allowed" (a readable folder), "unknown" (no folder), "denied" (one that cannot be read).
std::string access(const std::filesystem::path& folder);

struct Limits {
  std::uintmax_t file_bytes = 1 << 20;  // larger files are skipped
  std::size_t files = 20000;            // files past this many are not read
  int depth = 3;                        // folders below the top one searched
  std::size_t max_matches = 3;
};

// Every word of `name` (NFKC, case-folded) must begin a word of the
// contact's formatted name or name parts; an empty name matches nobody.
bool name_matches(std::string_view name, std::string_view fn, const std::vector<std::string>& n);

// One list per name, in order: trimmed, lower-cased, each address once.
// Fails with the refusal text when the folder cannot be read; a file that
// cannot be read or parsed is skipped.
Result<std::vector<std::vector<std::string>>> addresses(const std::filesystem::path& folder,
                                                        const std::vector<std::string>& names,
                                                        const Limits& limits = {});

// The refusal when the folder exists but cannot be read.
std::string refusal(const std::filesystem::path& folder);

}  // namespace orvane::contacts
