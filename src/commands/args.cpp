/*
 * Turns the body of a command call into typed values, or into a refusal text that names the key
 * and the command. For JSON bodies, lookup finds the key, require or decode_opt settles what an
 * absent one means, and a read_ function checks the type; the public arg_ functions just pick a
 * combination of these. Raw bodies take a separate path through read_raw_into and take_raw, which
 * accept bytes already in memory or a stream still to be read. Callers must test is_raw before
 * using those two.
 */
#include "commands/args.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace orvane::commands {
namespace {

// The JSON reader's words for what it found.
std::string found(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case json::value_t::string:
      return fmt::format("string \"{}\"", v.get_ref<const std::string&>());
    case json::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case json::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case json::value_t::number_float:
      return fmt::format("floating point `{}`", v.get<double>());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// The number 5 where text is wanted gives "invalid type: integer `5`, expected a string".
std::string mismatch(const json& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found(v), expected);
}

// Finds the key's value, or the refusal text for a raw call or a missing key.
// An absent key gives nullptr with no error.
Result<const json*> lookup(const CommandCall& call, std::string_view key) {
  // Tested first because the std::get below throws when the body is not JSON.
  if (is_raw(call)) {
    return fail(invalid_args(
        key, call.name,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", call.name, key)));
  }
  const json& args = std::get<json>(call.body);
  // Arguments that are not an object, such as null, count as holding no keys and not as a type
  // error.
  if (!args.is_object()) return static_cast<const json*>(nullptr);
  auto it = args.find(std::string(key));
  if (it == args.end()) return static_cast<const json*>(nullptr);
  // Points into the call's own body, so it is valid only while the call lives unchanged.
  return &*it;
}

Result<const json*> require(const CommandCall& call, std::string_view key) {
  auto v = lookup(call, key);
  if (!v) return v;
  // Catches an absent key only. A key present with the value null goes on to the reader, which
  // refuses it as a wrong type.
  if (!*v) {
    return fail(invalid_args(key, call.name, fmt::format("command {} missing required key {}", call.name, key)));
  }
  return v;
}

// The return type is whatever `read` returns; read(json{}) serves to name that type and is not
// executed.
template <class Read>
auto decode(const CommandCall& call, std::string_view key, Read read) -> decltype(read(json{})) {
  auto v = require(call, key);
  if (!v) return fail(v.error());
  auto r = read(**v);
  if (!r) return fail(invalid_args(key, call.name, r.error()));
  return r;
}

// An absent key and an explicit null both give an empty optional, but a value of the wrong type is
// still refused.
template <class Read>
auto decode_opt(const CommandCall& call, std::string_view key, Read read)
    -> Result<std::optional<typename decltype(read(json{}))::value_type>> {
  auto v = lookup(call, key);
  if (!v) return fail(v.error());
  if (!*v || (*v)->is_null()) return std::nullopt;
  auto r = read(**v);
  if (!r) return fail(invalid_args(key, call.name, r.error()));
  return *r;
}

Result<std::string> read_text(const json& v) {
  if (!v.is_string()) return fail(mismatch(v, "a string"));
  return v.get<std::string>();
}

Result<bool> read_bool(const json& v) {
  if (!v.is_boolean()) return fail(mismatch(v, "a boolean"));
  return v.get<bool>();
}

template <class U>
Result<U> read_unsigned(const json& v, std::string_view name) {
  // This test must come before is_number_integer, which is also true for unsigned numbers: read as
  // signed, values from 2^63 up would turn negative and be refused.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    // For u32, 4294967295 passes and 4294967296 is refused.
    if (n > std::numeric_limits<U>::max())
      return fail(fmt::format("invalid value: integer `{}`, expected {}", n, name));
    return static_cast<U>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    // The sign is tested before the cast, since -1 cast to unsigned would be the largest 64-bit
    // value.
    if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<U>::max()) {
      return fail(fmt::format("invalid value: integer `{}`, expected {}", n, name));
    }
    return static_cast<U>(n);
  }
  // Floating point numbers end here too, so 3.0 is refused although its value is whole.
  return fail(mismatch(v, name));
}

Result<std::vector<std::string>> read_text_list(const json& v) {
  if (!v.is_array()) return fail(mismatch(v, "a sequence"));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    // One item that is not text refuses the whole list; an empty array gives an empty list.
    if (!item.is_string()) return fail(mismatch(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

bool is_raw(const CommandCall& call) { return !std::holds_alternative<json>(call.body); }

Result<std::size_t> read_raw_into(const CommandCall& call, std::span<std::uint8_t> into) {
  if (const auto* bytes = std::get_if<Bytes>(&call.body)) {
    // Copies no more than fits but answers the full size, so the caller can detect a body longer
    // than its buffer.
    std::memcpy(into.data(), bytes->data(), std::min(into.size(), bytes->size()));
    return bytes->size();
  }
  const auto& stream = std::get<BodyStream>(call.body);
  auto got = stream.read(into);
  if (!got) return got;
  // A short read means that the body has ended, so nothing is left to count.
  if (*got < into.size()) return got;
  // Whatever follows is only counted.
  std::size_t more = 0;
  // Scratch space whose contents are dropped. With 10 bytes in `into` and a body of 5,000, the
  // reads here add 4,096 and 894, and the next one answers 0, giving 5,000.
  std::uint8_t rest[4096];
  for (;;) {
    auto n = stream.read(rest);
    if (!n) return fail(n.error());
    if (*n == 0) return *got + more;
    more += *n;
  }
}

Result<Bytes> take_raw(CommandCall& call) {
  // Moves the bytes out of the call, so its body must not be read again afterwards.
  if (auto* bytes = std::get_if<Bytes>(&call.body)) return std::move(*bytes);
  const auto& stream = std::get<BodyStream>(call.body);
  // The announced length is only a first guess, 64 KiB when there is none. At least 1 byte is
  // needed, because doubling an empty buffer would never make room.
  Bytes out(std::max<std::size_t>(stream.length.value_or(64 << 10), 1));
  std::size_t have = 0;
  for (;;) {
    auto n = stream.read(std::span(out).subspan(have));
    if (!n) return fail(n.error());
    have += *n;
    // A full buffer does not prove that the body has ended. With a length of 5 and 5 bytes read,
    // the buffer grows to 10, the next read adds 0, and 5 < 10 ends the loop.
    if (have < out.size()) break;
    out.resize(out.size() * 2);
  }
  // Cuts off the unused tail, so the size is exactly what was read.
  out.resize(have);
  return out;
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

Result<std::string> arg_text(const CommandCall& call, std::string_view key) { return decode(call, key, read_text); }
Result<std::optional<std::string>> arg_opt_text(const CommandCall& call, std::string_view key) {
  return decode_opt(call, key, read_text);
}
Result<bool> arg_bool(const CommandCall& call, std::string_view key) { return decode(call, key, read_bool); }
// The name given to the reader appears in the refusal, as in "invalid value: integer `-1`,
// expected u32".
Result<std::uint32_t> arg_u32(const CommandCall& call, std::string_view key) {
  return decode(call, key, [](const json& v) { return read_unsigned<std::uint32_t>(v, "u32"); });
}
Result<std::uint64_t> arg_u64(const CommandCall& call, std::string_view key) {
  return decode(call, key, [](const json& v) { return read_unsigned<std::uint64_t>(v, "u64"); });
}
Result<std::optional<std::uint32_t>> arg_opt_u32(const CommandCall& call, std::string_view key) {
  return decode_opt(call, key, [](const json& v) { return read_unsigned<std::uint32_t>(v, "u32"); });
}
Result<std::vector<std::string>> arg_text_list(const CommandCall& call, std::string_view key) {
  return decode(call, key, read_text_list);
}

std::optional<std::string> header(const CommandCall& call, std::string_view name) {
  std::string lower(name);
  // Header names are stored in lower case, so any spelling of the name finds them. The unsigned
  // cast is needed because tolower is undefined for negative values.
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = call.headers.find(lower);
  if (it == call.headers.end()) return std::nullopt;
  for (unsigned char c : it->second) {
    // A single character outside the range discards the whole value, which the caller then cannot
    // tell from an absent header. An empty value passes as an empty string.
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7e))) return std::nullopt;
  }
  return it->second;
}

}  // namespace orvane::commands
