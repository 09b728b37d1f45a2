/*
 * Extracts listing fields, block and credit counts, and a type complaint from a production or
 * revision, either straight from JSON text or from a parsed value. For text, the parser's events
 * drive a stack of frames: a key sets the tag on the open object, the next value is checked and
 * stored according to that tag, and a closing row or block passes its tally outward. For a parsed
 * value, plain lookups fill the same result. Both routes share the credit rules and the wording of
 * complaints, so a change to what counts as a credit belongs in those shared helpers, while a
 * change to the expected types must be made in both routes.
 */
#include "revisions/roll_skim.hpp"

#include <fmt/format.h>

#include <vector>

namespace orvane::fsutil {
namespace {

using json = nlohmann::json;

// Which container the reader is inside. Anything it has no interest in becomes `other`, where no
// key is recognised, so a "name" nested in an unknown object cannot be mistaken for the
// document's.
enum class Role { top, roll, config, blocks, block, rows, row, lines, other };
enum class Kind { null, boolean, number, string, object, array };

// The phrases carry their own article because they are dropped straight into "is ..., not ..."
// messages.
const char* kind_name(Kind k) {
  switch (k) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return "true or false";
    case Kind::number:
      return "a number";
    case Kind::string:
      return "a string";
    case Kind::object:
      return "an object";
    case Kind::array:
      return "an array";
  }
  return "";
}
// The last key read in an open object, as far as it matters there. `label` serves both the
// document and a block, so code acting on it must look at the role too.
enum class Tag {
  none,
  id,
  name,
  label,
  note,
  updated_at,
  saved_at,
  roll,
  blocks,
  config,
  width,
  height,
  rows,
  type,
  lines,
  row_name
};

// A credit, as the editor counts them: a named row of a `pairs` or `names`
// block, or a named line of a card with a title; a blank name or the starter
// template's stand-in names nobody.
bool names_someone(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string_view::npos) return false;
  const auto last = text.find_last_not_of(" \t\n\r\f\v");
  const auto t = text.substr(first, last - first + 1);
  // The comparison is exact and comes after trimming: "  Name " names nobody, while "name" or
  // "Name Smith" counts.
  return t != "Name" && t != "New name";
}

bool has_text(std::string_view text) { return text.find_first_not_of(" \t\n\r\f\v") != std::string_view::npos; }

// Takes finished tallies rather than counting as it goes, because `type` and `label` may come
// after `rows` or `lines` in the text.
std::uint64_t block_credits(std::string_view type, bool titled, std::uint64_t named_rows, std::uint64_t named_lines) {
  if (type == "pairs" || type == "names") return named_rows;
  if (type == "card" && titled) return named_lines;
  return 0;
}

// A key has meaning only together with its role: "name" is the title at the top, a credit in a
// row, and nothing in a block.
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
    case Role::row:
      return k == "name" ? Tag::row_name : Tag::none;
    default:
      return Tag::none;
  }
}

// Follows the nesting with a small stack; a repeated key replaces what the
// earlier one gave, as the JSON reader does when it builds the document.
struct Sax {
  struct Frame {
    Role role = Role::other;
    Tag tag = Tag::none;
    std::string path;         // of this value in the document, for `wrong`
    std::uint64_t count = 0;  // entries so far, of an array
    // Of a block: its type, whether its title has text, its named rows and lines.
    std::string type;
    bool titled = false;
    std::uint64_t named_rows = 0, named_lines = 0;
    // Of a row: whether its name names someone.
    bool named = false;
  };
  // The innermost open container is at the back. The stack is empty while the root value is being
  // checked, which is how the root is recognised.
  std::vector<Frame> stack;
  Skim out;

  Frame* parent() { return stack.empty() ? nullptr : &stack.back(); }

  // The path has to be built before the frame goes on the stack, since it is derived from the
  // parent's tag and entry count. Uninteresting containers skip the formatting.
  void push(Role role) {
    Frame f;
    f.role = role;
    if (role != Role::other) f.path = child_path();
    stack.push_back(std::move(f));
  }

  // Covers the keys whose values have a required type. The others return null, which gives an
  // empty path; no complaint is raised about them.
  static const char* key_of(Tag t) {
    switch (t) {
      case Tag::id:
        return "id";
      case Tag::name:
        return "name";
      case Tag::updated_at:
        return "updatedAt";
      case Tag::roll:
        return "roll";
      case Tag::blocks:
        return "blocks";
      case Tag::config:
        return "config";
      case Tag::rows:
        return "rows";
      default:
        return nullptr;
    }
  }

  // The path of the value that starts now under the current frame.
  std::string child_path() const {
    if (stack.empty()) return "";
    const Frame& p = stack.back();
    // The entry being started is already counted, hence the minus one: at the first block `count`
    // is 1 and the path is "roll.blocks[0]".
    if (p.role == Role::blocks || p.role == Role::rows) return fmt::format("{}[{}]", p.path, p.count - 1);
    const char* k = key_of(p.tag);
    if (!k) return "";
    return p.path.empty() ? std::string(k) : p.path + "." + k;
  }

  // What the value that starts now must be, if anything.
  std::optional<Kind> expected() const {
    // With nothing open, the value is the document itself.
    if (stack.empty()) return Kind::object;
    const Frame& p = stack.back();
    if (p.role == Role::blocks) return Kind::object;
    switch (p.role) {
      case Role::top:
        if (p.tag == Tag::id || p.tag == Tag::name) return Kind::string;
        if (p.tag == Tag::updated_at) return Kind::number;
        if (p.tag == Tag::roll) return Kind::object;
        return std::nullopt;
      case Role::roll:
        if (p.tag == Tag::blocks) return Kind::array;
        if (p.tag == Tag::config) return Kind::object;
        return std::nullopt;
      case Role::block:
        return p.tag == Tag::rows ? std::optional(Kind::array) : std::nullopt;
      default:
        return std::nullopt;
    }
  }

  // A name or stamp of null reads as none.
  bool nullable() const {
    return !stack.empty() && stack.back().role == Role::top &&
           (stack.back().tag == Tag::name || stack.back().tag == Tag::updated_at);
  }

  // Keeps one complaint at a time: while one stands, later mismatches are ignored. `wrong_path` is
  // remembered beside the message so that a repeated key can withdraw it.
  void check(Kind k) {
    if (out.wrong) return;
    auto want = expected();
    if (!want || *want == k || (k == Kind::null && nullable())) return;
    std::string path = child_path();
    wrong_path = path;
    // An empty path here can only mean the root, because every other place with an expected type
    // has a named path.
    out.wrong = path.empty() ? fmt::format("the document is {}, not {}", kind_name(k), kind_name(*want))
                             : fmt::format("\"{}\" is {}, not {}", path, kind_name(k), kind_name(*want));
  }

  // Counts the entry of an array that starts now and checks its type.
  void begin(Kind k) {
    // Must come before the check, which uses the count to write the index into the path.
    if (!stack.empty() && (stack.back().role == Role::blocks || stack.back().role == Role::rows)) ++stack.back().count;
    begin_value();
    check(k);
  }

  void begin_value() {
    Frame* p = parent();
    if (!p) return;
    // Counts entries of any type, even one that is not an object, to match the array size used for
    // a parsed value.
    if (p->role == Role::blocks) ++out.blocks;
  }

  // Stores a whole number where the parent's tag asks for one. With no number given, the field
  // keeps the empty or zero state that its key set.
  void whole(std::optional<std::uint64_t> n) {
    Frame* p = parent();
    if (!p || !n) return;
    if (p->role == Role::top && p->tag == Tag::updated_at) out.updated_at = n;
    if (p->role == Role::top && p->tag == Tag::saved_at) out.saved_at = n;
    if (p->role == Role::config && p->tag == Tag::width) out.width = *n;
    if (p->role == Role::config && p->tag == Tag::height) out.height = *n;
  }

  bool null() { return begin(Kind::null), true; }
  bool boolean(bool) { return begin(Kind::boolean), true; }
  bool number_integer(json::number_integer_t v) {
    begin(Kind::number);
    // The parser sends integers written with a minus sign here, so this mostly drops negatives;
    // "-0" still passes as 0.
    whole(v >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(v)) : std::nullopt);
    return true;
  }
  bool number_unsigned(json::number_unsigned_t v) {
    begin(Kind::number);
    whole(v);
    return true;
  }
  // A fraction, or an integer too large for 64 bits, satisfies the type check as a number but
  // leaves the stamp or size unset.
  bool number_float(json::number_float_t, const std::string&) { return begin(Kind::number), true; }
  // JSON text has no binary values; the parser's handler interface requires the method.
  bool binary(json::binary_t&) { return begin(Kind::string), true; }
  bool string(std::string& v) {
    begin(Kind::string);
    Frame* p = parent();
    if (p && p->role == Role::top) {
      if (p->tag == Tag::id)
        out.id = std::move(v);
      else if (p->tag == Tag::name)
        out.name = std::move(v);
      else if (p->tag == Tag::label)
        out.label = std::move(v);
      else if (p->tag == Tag::note)
        out.note = std::move(v);
    } else if (p && p->role == Role::block) {
      if (p->tag == Tag::type)
        p->type = v;
      else if (p->tag == Tag::label)
        p->titled = has_text(v);
    } else if (p && p->role == Role::row && p->tag == Tag::row_name) {
      p->named = names_someone(v);
    } else if (p && p->role == Role::lines && names_someone(v)) {
      // The `lines` role is given only directly under a block, so the frame below the top is that
      // block and the index is in range.
      ++stack[stack.size() - 2].named_lines;
    }
    return true;
  }

  // The role follows from where the object sits, not from its content. `begin` runs first, while
  // the parent is still on top, and `p` must not be used after the push, which may reallocate the
  // stack.
  bool start_object(std::size_t) {
    begin(Kind::object);
    Frame* p = parent();
    Role role = Role::other;
    if (!p)
      role = Role::top;
    else if (p->role == Role::top && p->tag == Tag::roll)
      role = Role::roll;
    else if (p->role == Role::roll && p->tag == Tag::config)
      role = Role::config;
    else if (p->role == Role::blocks)
      role = Role::block;
    else if (p->role == Role::rows)
      role = Role::row;
    push(role);
    return true;
  }
  bool start_array(std::size_t) {
    begin(Kind::array);
    Frame* p = parent();
    Role role = Role::other;
    if (p && p->role == Role::roll && p->tag == Tag::blocks)
      role = Role::blocks;
    else if (p && p->role == Role::block && p->tag == Tag::rows)
      role = Role::rows;
    else if (p && p->role == Role::block && p->tag == Tag::lines)
      role = Role::lines;
    // Every array gets a frame, even an ignored one, so that each closing event pops exactly the
    // container it belongs to.
    push(role);
    return true;
  }
  bool end_object() {
    // The frame is taken out before the pop because its tallies are still needed; afterwards the
    // back of the stack is its parent.
    const Frame f = std::move(stack.back());
    stack.pop_back();
    if (f.role == Role::block) out.credits += block_credits(f.type, f.titled, f.named_rows, f.named_lines);
    // With the row popped, the back is the `rows` array and the frame beneath it is the block that
    // keeps the tally.
    if (f.role == Role::row && f.named && stack.size() >= 2) ++stack[stack.size() - 2].named_rows;
    return true;
  }
  bool end_array() { return stack.pop_back(), true; }

  bool key(std::string& k) {
    Frame& f = stack.back();
    // The tag must be set before `child_path` is called below, as the path is built from it.
    f.tag = classify(f.role, k);
    // A repeated key replaces the earlier value, and with it a wrong type found there.
    if (out.wrong && f.tag != Tag::none) {
      std::string at = child_path();
      // Withdraws a complaint about the value itself or anything inside it: a second "roll" clears
      // one at "roll.blocks[2].rows". The "." and "[" stop a key from matching a longer one that
      // merely begins with it.
      if (wrong_path == at || wrong_path.starts_with(at + ".") || wrong_path.starts_with(at + "[")) out.wrong.reset();
    }
    // Clearing happens at the key, not at the value, so a replacement of an unusable type leaves
    // nothing behind: a width of 5 followed by a width of "x" ends as 0.
    switch (f.tag) {
      case Tag::id:
        out.id.reset();
        break;
      case Tag::name:
        out.name.reset();
        break;
      case Tag::label:
        if (f.role == Role::top)
          out.label.reset();
        else
          f.titled = false;
        break;
      case Tag::note:
        out.note.reset();
        break;
      case Tag::updated_at:
        out.updated_at.reset();
        break;
      case Tag::saved_at:
        out.saved_at.reset();
        break;
      case Tag::roll:
        // Closed blocks have already added to these totals, so they go together with the roll
        // being replaced.
        out.blocks = out.credits = out.width = out.height = 0;
        break;
      case Tag::blocks:
        out.blocks = out.credits = 0;
        break;
      case Tag::config:
        out.width = out.height = 0;
        break;
      case Tag::width:
        out.width = 0;
        break;
      case Tag::height:
        out.height = 0;
        break;
      case Tag::rows:
        // Resetting the frame is enough: an open block has not yet added anything to the total.
        f.named_rows = 0;
        break;
      case Tag::lines:
        f.named_lines = 0;
        break;
      case Tag::type:
        f.type.clear();
        break;
      case Tag::row_name:
        f.named = false;
        break;
      case Tag::none:
        break;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // Kept for `skim_text` to return; the false below ends the parse.
    error = e.what();
    return false;
  }
  std::string error;
  std::string wrong_path;
};

// Values built in code may hold a non-negative number in signed form, so both integer forms are
// accepted. Fractions and negatives give nothing, as in the text reader.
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

// Expects an object. Rows that are not objects and lines that are not strings are passed over. For
// a card labelled "Cast" with lines "Ann", "Name" and " ", the result is 1.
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

Kind kind_of(const json& v) {
  if (v.is_null()) return Kind::null;
  if (v.is_boolean()) return Kind::boolean;
  if (v.is_number()) return Kind::number;
  if (v.is_string() || v.is_binary()) return Kind::string;
  return v.is_object() ? Kind::object : Kind::array;
}

// The same rule as the reader's, over a parsed value; keys in the value's
// (sorted) order, which is the order of the text the host writes.
std::optional<std::string> first_wrong(const json& v) {
  auto wrong = [](const std::string& path, const json& x, Kind want) -> std::optional<std::string> {
    // Nested paths begin with "roll.", so the allowance for null reaches only the two top-level
    // fields.
    if (kind_of(x) == want || (x.is_null() && (path == "name" || path == "updatedAt"))) return std::nullopt;
    return fmt::format("\"{}\" is {}, not {}", path, kind_name(kind_of(x)), kind_name(want));
  };
  if (!v.is_object()) return fmt::format("the document is {}, not an object", kind_name(kind_of(v)));
  for (const auto& [k, x] : v.items()) {
    std::optional<std::string> w;
    if (k == "id" || k == "name")
      w = wrong(k, x, Kind::string);
    else if (k == "updatedAt")
      w = wrong(k, x, Kind::number);
    else if (k == "roll") {
      w = wrong(k, x, Kind::object);
      if (!w) {
        for (const auto& [rk, rx] : x.items()) {
          // The assignment inside the condition is deliberate: a complaint stays in `w` when the
          // loop breaks and is returned further down. A correct config falls through to the
          // `continue`.
          if (rk == "config" && (w = wrong("roll.config", rx, Kind::object))) break;
          if (rk != "blocks") continue;

          if ((w = wrong("roll.blocks", rx, Kind::array))) break;
          for (std::size_t i = 0; i < rx.size() && !w; ++i) {
            std::string at = fmt::format("roll.blocks[{}]", i);
            if ((w = wrong(at, rx[i], Kind::object))) break;
            auto rows = rx[i].find("rows");
            if (rows == rx[i].end()) continue;
            if ((w = wrong(at + ".rows", *rows, Kind::array))) break;
          }

          // The breaks above may have left only the loop over blocks; this one leaves the loop
          // over the roll's keys too.
          if (w) break;
        }
      }
    }
    if (w) return w;
  }
  return std::nullopt;
}

}  // namespace

Result<Skim> skim_text(std::string_view text) {
  Sax sax;
  // Only malformed text is a failure. A well-formed document with a value of the wrong type
  // succeeds and carries the complaint in `wrong`.
  if (!json::sax_parse(text, &sax)) return fail(sax.error.empty() ? "not JSON" : sax.error);
  return std::move(sax.out);
}

// Cannot report failure: a wrong type is noted in `wrong` and the remaining usable fields are
// still filled in. A value that is not an object yields the complaint alone.
Skim skim_value(const json& v) {
  Skim s;
  s.wrong = first_wrong(v);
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
    // A missing, negative or fractional size becomes 0, the same value the text reader leaves.
    s.width = whole_at(*config, "width").value_or(0);
    s.height = whole_at(*config, "height").value_or(0);
  }
  return s;
}

}  // namespace orvane::fsutil
