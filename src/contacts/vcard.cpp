/*
 * Turns vCard text into cards. Folded lines are joined first, then each line is cut into an
 * upper-case property name and a raw value, and a loop with at most one open card collects the
 * names and addresses. Escapes are undone only after a value has been split, because an escaped
 * separator belongs to the text. One malformed line discards the result for the whole text, not
 * just its card.
 */
#include "contacts/vcard.hpp"

#include <glib.h>

namespace orvane::contacts {
namespace {

// Joins folded lines: a line break followed by a space or a tab continues the line.
std::vector<std::string> unfold(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  std::size_t at = 0;
  // The bound includes the size itself: text ending in a line break yields one last empty line,
  // which parse_vcards skips.
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Only one leading blank is dropped, so "FN:Ann" followed by a line of two spaces and "Lee"
    // becomes "FN:Ann Lee". With no earlier line to continue, the line stands by itself.
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
      lines.back() += line.substr(1);
    } else {
      lines.emplace_back(line);
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return lines;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = g_ascii_toupper(c);
  return out;
}

// "\n", "\,", "\;" and "\\" as their characters.
std::string unescape(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (v[i] == '\\' && i + 1 < v.size()) {
      char c = v[++i];
      out += (c == 'n' || c == 'N') ? '\n' : c;
    } else {
      out += v[i];
    }
  }
  return out;
}

// Splits at the separator where it is not escaped.
std::vector<std::string> split_components(std::string_view v, char sep) {
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < v.size(); ++i) {
    // An escaped pair is copied whole so its second character is not taken for a separator:
    // "Lee\;Roy;Ann" gives "Lee;Roy" and "Ann".
    if (v[i] == '\\' && i + 1 < v.size()) {
      out.back() += v.substr(i, 2);
      ++i;
    } else if (v[i] == sep) {
      out.emplace_back();
    } else {
      out.back() += v[i];
    }
  }
  for (auto& part : out) part = unescape(part);
  return out;
}

struct Property {
  std::string name;  // upper case, without its group
  std::string value;
};

// "group.NAME;param=x;param="a:b":value"; nothing without a colon.
std::optional<Property> property_of(std::string_view line) {
  bool quoted = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A colon inside a quoted parameter does not end the name part.
    if (line[i] == '"')
      quoted = !quoted;
    else if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view head = line.substr(0, colon);
  head = head.substr(0, head.find(';'));
  // "item1.EMAIL;TYPE=work" has already been cut to "item1.EMAIL" here and becomes "EMAIL".
  if (auto dot = head.rfind('.'); dot != std::string_view::npos) head.remove_prefix(dot + 1);
  return Property{upper(head), std::string(line.substr(colon + 1))};
}

}  // namespace

std::optional<std::vector<Card>> parse_vcards(std::string_view text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::nullopt;
  std::vector<Card> cards;
  std::optional<Card> open;
  for (const std::string& line : unfold(text)) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    auto p = property_of(line);
    if (!p) return std::nullopt;
    // Upper-cased only to compare BEGIN and END values; the card's fields are taken from the
    // original value.
    std::string value = upper(p->value);
    if (p->name == "BEGIN" && value == "VCARD") {
      if (open) return std::nullopt;
      open.emplace();
    } else if (p->name == "END" && value == "VCARD") {
      if (!open) return std::nullopt;
      cards.push_back(std::move(*open));
      open.reset();
    } else if (!open) {
      return std::nullopt;
    } else if (p->name == "FN") {
      // A repeated FN or N replaces the earlier one, while each EMAIL adds an entry.
      open->fn = unescape(p->value);
    } else if (p->name == "N") {
      open->n = split_components(p->value, ';');
    } else if (p->name == "EMAIL") {
      open->emails.push_back(unescape(p->value));
    }
  }
  if (open) return std::nullopt;
  return cards;
}

}  // namespace orvane::contacts
