/*
 * Answers a list of names with e-mail addresses found in the vCard files of one folder. A lookup
 * first classifies the folder, then gathers file paths from it and its subfolders, and reads and
 * parses each file into cards. Each name that is not blank is compared word by word with the
 * cards, and the addresses of the matching ones are merged into that name's list. Cards live only
 * for the length of one call, so the next lookup reads the folder afresh.
 */
#include "contacts/contacts.hpp"

#include <dirent.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "contacts/vcard.hpp"
#include "disk/read_text.hpp"

namespace orvane::contacts {
namespace fs = std::filesystem;

std::string refusal(const fs::path& folder) {
  return "Orvane is not allowed to read Contacts. Make sure you can open the folder " + folder.string() + " in Files.";
}

namespace {

std::string trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n\f\v");
  return std::string(s.substr(b, e - b + 1));
}

// The words of a text after NFKC and case folding, split at everything that
// is not a letter, a digit or a combining mark.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  gchar* nfkc = g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFKC);
  // Normalization gives null for text that is not valid UTF-8. Such text has no words, so as a
  // requested name it matches nobody.
  if (!nfkc) return out;
  gchar* folded = g_utf8_casefold(nfkc, -1);
  g_free(nfkc);
  std::string word;
  for (const gchar* p = folded; *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    // "Anne-Marie O'Neil" gives "anne", "marie", "o" and "neil". Marks count as part of a word, so
    // an accent stored as its own code point does not cut the word in two.
    if (g_unichar_isalnum(c) || g_unichar_ismark(c)) {
      word.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    } else if (!word.empty()) {
      out.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is emptied before the next word
      // starts.
      word.clear();
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  g_free(folded);
  return out;
}

std::string lower(std::string_view s) {
  gchar* down = g_utf8_strdown(s.data(), static_cast<gssize>(s.size()));
  std::string out(down);
  g_free(down);
  return out;
}

struct Found {
  std::vector<Card> cards;
  std::string error;  // a folder that could not be listed
};

bool is_vcf(const fs::path& p) {
  std::string ext = p.extension().string();
  // ASCII lower-casing does not depend on the locale; ".VCF" is accepted like ".vcf".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return g_ascii_tolower(c); });
  return ext == ".vcf";
}

// Files in name order, so the contacts keep one order between lookups.
// An address book below that cannot be listed is skipped like a bad file.
void collect(const fs::path& dir, int depth, const Limits& limits, std::vector<fs::path>& files, Found& found) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  if (ec) {
    // The depth falls with each level, so only the top folder still has the full value, and only
    // its failure is reported.
    if (depth == limits.depth) found.error = ec.message();
    return;
  }
  std::sort(entries.begin(), entries.end());
  for (const auto& e : entries) {
    // The list is shared by the whole recursion, so the limit holds for the tree and not for each
    // folder.
    if (files.size() >= limits.files) return;
    std::error_code tec;
    if (e.is_directory(tec)) {
      // Links to folders are followed, so the falling depth is also what ends a loop of links.
      if (depth > 0) collect(e.path(), depth - 1, limits, files, found);
    } else if (e.is_regular_file(tec) && is_vcf(e.path()) && e.file_size(tec) <= limits.file_bytes && !tec) {
      files.push_back(e.path());
    }
  }
}

Found read_cards(const fs::path& folder, const Limits& limits) {
  Found found;
  std::vector<fs::path> files;
  collect(folder, limits.depth, limits, files, found);
  for (const auto& f : files) {
    auto text = fsutil::read_bytes(f);
    // The size is tested again because the file may have grown since it was listed.
    if (!text || text->size() > limits.file_bytes) continue;
    auto cards = parse_vcards(*text);
    if (!cards) continue;
    for (auto& c : *cards) found.cards.push_back(std::move(c));
  }
  return found;
}

}  // namespace

std::string access(const fs::path& folder) {
  std::error_code ec;
  auto st = fs::status(folder, ec);
  // Tested before the error code, which may be set for a missing path too; the other order could
  // report a folder that does not exist as denied.
  if (st.type() == fs::file_type::not_found) return "unknown";
  if (ec || st.type() != fs::file_type::directory) return "denied";
  // Status alone does not show whether the folder may be listed, so it is opened to find out.
  DIR* d = ::opendir(folder.c_str());
  if (!d) return "denied";
  ::closedir(d);
  return "allowed";
}

bool name_matches(std::string_view name, std::string_view fn, const std::vector<std::string>& n) {
  std::vector<std::string> asked = words(name);
  if (asked.empty()) return false;
  std::vector<std::string> own = words(fn);
  for (const auto& part : n) {
    auto w = words(part);
    own.insert(own.end(), w.begin(), w.end());
  }
  // Order does not matter, and one word of the contact may serve several asked words: "smi jo"
  // matches "John Smith", and so does "jo john".
  return std::all_of(asked.begin(), asked.end(), [&](const std::string& a) {
    return std::any_of(own.begin(), own.end(), [&](const std::string& w) { return w.starts_with(a); });
  });
}

Result<std::vector<std::vector<std::string>>> addresses(const fs::path& folder, const std::vector<std::string>& names,
                                                        const Limits& limits) {
  std::string state = access(folder);
  if (state == "denied") return fail(refusal(folder));
  // Stays empty when the state is "unknown", so a missing folder gives an empty list for each name
  // and not an error.
  Found found;
  if (state == "allowed") {
    found = read_cards(folder, limits);
    if (!found.error.empty()) return fail("Contacts could not be read: " + found.error);
  }
  std::vector<std::vector<std::string>> out;
  for (const auto& raw : names) {
    // The list is added before any test can skip the name, so the result at an index belongs to
    // the name at that index.
    std::vector<std::string>& list = out.emplace_back();
    std::string name = trim(raw);
    if (name.empty()) continue;
    std::vector<const Card*> matches;
    for (const auto& c : found.cards) {
      if (name_matches(name, c.fn, c.n)) matches.push_back(&c);
    }
    // Cards are counted, not people: one person stored on four cards exceeds the default limit of
    // 3 and gets an empty list.
    if (matches.size() > limits.max_matches) continue;
    for (const Card* c : matches) {
      for (const auto& e : c->emails) {
        std::string address = lower(trim(e));
        // Compared after trimming and lower-casing, so spellings that differ only in case are kept
        // once, at the place of the first.
        if (!address.empty() && std::find(list.begin(), list.end(), address) == list.end()) list.push_back(address);
      }
    }
  }
  return out;
}

}  // namespace orvane::contacts
