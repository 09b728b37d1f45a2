#include "revisions/roll_skim.hpp"

#include <vector>

namespace orvane::fsutil {
namespace {

using json = nlohmann::json;

enum class Role { top, roll, config, blocks, block, rows, row, lines, other };
enum class Tag { none, id, name, label, note, updated_at, saved_at, roll, blocks, config, width, height, rows, type, lines, row_name };

// A credit, as the editor counts them: a named row of a `pairs` or `names`
// block, or a named line of a card with a title; a blank name or the starter
// template's stand-in names nobody.
bool names_someone(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string_view::npos) return false;
  const auto last = text.find_last_not_of(" \t\n\r\f\v");
  const auto t = text.substr(first, last - first + 1);
  return t != "Name" && t != "New name";
}

bool has_text(std::string_view text) { return text.find_first_not_of(" \t\n\r\f\v") != std::string_view::npos; }

std::uint64_t block_credits(std::string_view type, bool titled, std::uint64_t named_rows, std::uint64_t named_lines) {
  if (type == "pairs" || type == "names") return named_rows;
  if (type == "card" && titled) return named_lines;
  return 0;
}

Tag classify(Role role, const std::string& k) {
  switch (role) {
    case Role::top:
      if (k == "id") return Tag::id;
      if (k == "name") return Tag::name;
      if (k == "label") return Tag::label;
      if (k == "note") return Tag::note;
      if (k == "updatedAt") return Tag::updated_at;
      if (k == "savedAt") return Tag::saved_at;
      if (k == "roll") return Tag::roll;
      return Tag::none;
    case Role::roll:
      if (k == "blocks") return Tag::blocks;
      if (k == "config") return Tag::config;
      return Tag::none;
    case Role::config:
      if (k == "width") return Tag::width;
      if (k == "height") return Tag::height;
      return Tag::none;
    case Role::block:
      if (k == "rows") return Tag::rows;
      if (k == "type") return Tag::type;
      if (k == "label") return Tag::label;
      if (k == "lines") return Tag::lines;
      return Tag::none;
    case Role::row: return k == "name" ? Tag::row_name : Tag::none;
    default: return Tag::none;
  }
}

// Follows the nesting with a small stack; a repeated key replaces what the
// earlier one gave, as the JSON reader does when it builds the document.
struct Sax {
  struct Frame {
    Role role = Role::other;
    Tag tag = Tag::none;
    // Of a block: its type, whether its title has text, its named rows and lines.
    std::string type;
    bool titled = false;
    std::uint64_t named_rows = 0, named_lines = 0;
    // Of a row: whether its name names someone.
    bool named = false;
  };
  std::vector<Frame> stack;
  Skim out;

  Frame* parent() { return stack.empty() ? nullptr : &stack.back(); }

  void push(Role role) {
    Frame f;
    f.role = role;
    stack.push_back(std::move(f));
  }

  void begin_value() {
    Frame* p = parent();
    if (!p) return;
    if (p->role == Role::blocks) ++out.blocks;
  }

  void whole(std::optional<std::uint64_t> n) {
    Frame* p = parent();
    if (!p || !n) return;
    if (p->role == Role::top && p->tag == Tag::updated_at) out.updated_at = n;
    if (p->role == Role::top && p->tag == Tag::saved_at) out.saved_at = n;
    if (p->role == Role::config && p->tag == Tag::width) out.width = *n;
    if (p->role == Role::config && p->tag == Tag::height) out.height = *n;
  }

  bool null() { return begin_value(), true; }
  bool boolean(bool) { return begin_value(), true; }
  bool number_integer(json::number_integer_t v) {
    begin_value();
    whole(v >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(v)) : std::nullopt);
    return true;
  }
  bool number_unsigned(json::number_unsigned_t v) {
    begin_value();
    whole(v);
    return true;
  }
  bool number_float(json::number_float_t, const std::string&) { return begin_value(), true; }
  bool binary(json::binary_t&) { return begin_value(), true; }
  bool string(std::string& v) {
    begin_value();
    Frame* p = parent();
    if (p && p->role == Role::top) {
      if (p->tag == Tag::id) out.id = std::move(v);
      else if (p->tag == Tag::name) out.name = std::move(v);
      else if (p->tag == Tag::label) out.label = std::move(v);
      else if (p->tag == Tag::note) out.note = std::move(v);
    } else if (p && p->role == Role::block) {
      if (p->tag == Tag::type) p->type = v;
      else if (p->tag == Tag::label) p->titled = has_text(v);
    } else if (p && p->role == Role::row && p->tag == Tag::row_name) {
      p->named = names_someone(v);
    } else if (p && p->role == Role::lines && names_someone(v)) {
      ++stack[stack.size() - 2].named_lines;
    }
    return true;
  }

  bool start_object(std::size_t) {
    begin_value();
    Frame* p = parent();
    Role role = Role::other;
    if (!p) role = Role::top;
    else if (p->role == Role::top && p->tag == Tag::roll) role = Role::roll;
    else if (p->role == Role::roll && p->tag == Tag::config) role = Role::config;
    else if (p->role == Role::blocks) role = Role::block;
    else if (p->role == Role::rows) role = Role::row;
    push(role);
    return true;
  }
  bool start_array(std::size_t) {
    begin_value();
    Frame* p = parent();
    Role role = Role::other;
    if (p && p->role == Role::roll && p->tag == Tag::blocks) role = Role::blocks;
    else if (p && p->role == Role::block && p->tag == Tag::rows) role = Role::rows;
    else if (p && p->role == Role::block && p->tag == Tag::lines) role = Role::lines;
    push(role);
    return true;
  }
  bool end_object() {
    const Frame f = std::move(stack.back());
    stack.pop_back();
    if (f.role == Role::block) out.credits += block_credits(f.type, f.titled, f.named_rows, f.named_lines);
    if (f.role == Role::row && f.named && stack.size() >= 2) ++stack[stack.size() - 2].named_rows;
    return true;
  }
  bool end_array() { return stack.pop_back(), true; }

  bool key(std::string& k) {
    Frame& f = stack.back();
    f.tag = classify(f.role, k);
    switch (f.tag) {
      case Tag::id: out.id.reset(); break;
      case Tag::name: out.name.reset(); break;
      case Tag::label:
        if (f.role == Role::top) out.label.reset();
        else f.titled = false;
        break;
      case Tag::note: out.note.reset(); break;
      case Tag::updated_at: out.updated_at.reset(); break;
      case Tag::saved_at: out.saved_at.reset(); break;
      case Tag::roll: out.blocks = out.credits = out.width = out.height = 0; break;
      case Tag::blocks: out.blocks = out.credits = 0; break;
      case Tag::config: out.width = out.height = 0; break;
      case Tag::width: out.width = 0; break;
      case Tag::height: out.height = 0; break;
      case Tag::rows: f.named_rows = 0; break;
      case Tag::lines: f.named_lines = 0; break;
      case Tag::type: f.type.clear(); break;
      case Tag::row_name: f.named = false; break;
      case Tag::none: break;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

std::optional<std::uint64_t> whole_of(const json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

std::optional<std::string> text_of(const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::uint64_t> whole_at(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? std::nullopt : whole_of(*it);
}

std::uint64_t value_credits(const json& block) {
  auto count_named = [](const json& list, auto&& text_of_item) {
    std::uint64_t n = 0;
    if (list.is_array())
      for (const auto& item : list)
        if (auto t = text_of_item(item); t && names_someone(*t)) ++n;
    return n;
  };
  auto rows = block.find("rows");
  auto lines = block.find("lines");
  const auto type = text_of(block, "type").value_or("");
  const auto label = text_of(block, "label");
  const std::uint64_t named_rows = rows == block.end() ? 0 : count_named(*rows, [](const json& r) {
    return r.is_object() ? text_of(r, "name") : std::nullopt;
  });
  const std::uint64_t named_lines = lines == block.end() ? 0 : count_named(*lines, [](const json& l) {
    return l.is_string() ? std::optional<std::string>(l.get<std::string>()) : std::nullopt;
  });
  return block_credits(type, label && has_text(*label), named_rows, named_lines);
}

}  // namespace

std::optional<Skim> skim_text(std::string_view text) {
  Sax sax;
  if (!json::sax_parse(text, &sax)) return std::nullopt;
  return std::move(sax.out);
}

Skim skim_value(const json& v) {
  Skim s;
  if (!v.is_object()) return s;
  s.id = text_of(v, "id");
  s.name = text_of(v, "name");
  s.label = text_of(v, "label");
  s.note = text_of(v, "note");
  s.updated_at = whole_at(v, "updatedAt");
  s.saved_at = whole_at(v, "savedAt");
  auto roll = v.find("roll");
  if (roll == v.end() || !roll->is_object()) return s;
  if (auto blocks = roll->find("blocks"); blocks != roll->end() && blocks->is_array()) {
    s.blocks = blocks->size();
    for (const auto& b : *blocks) {
      if (!b.is_object()) continue;
      s.credits += value_credits(b);
    }
  }
  if (auto config = roll->find("config"); config != roll->end() && config->is_object()) {
    s.width = whole_at(*config, "width").value_or(0);
    s.height = whole_at(*config, "height").value_or(0);
  }
  return s;
}

}  // namespace orvane::fsutil
