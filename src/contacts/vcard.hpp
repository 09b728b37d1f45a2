// Reading vCard text (versions 3.0 and 4.0, UTF-8) as far as a lookup by name
// needs it: the formatted name, the name's parts and the e-mail addresses.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::contacts {

struct Card {
  std::string fn;
  std::vector<std::string> n;  // family, given, additional, prefixes, suffixes
  std::vector<std::string> emails;
};

// Every card of one file, in order; nothing when the text is not well formed
// (not UTF-8, a card left open, a property line outside a card).
std::optional<std::vector<Card>> parse_vcards(std::string_view text);

}  // namespace orvane::contacts
