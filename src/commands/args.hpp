// Decoding of a call's arguments by key, with the refusal texts the web user
// interface sees when a key is missing, mistyped or asked of a raw-byte call.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/call.hpp"

namespace orvane::commands {

Result<std::string> arg_text(const CommandCall& call, std::string_view key);
Result<std::optional<std::string>> arg_opt_text(const CommandCall& call, std::string_view key);
Result<bool> arg_bool(const CommandCall& call, std::string_view key);
Result<std::uint32_t> arg_u32(const CommandCall& call, std::string_view key);
Result<std::uint64_t> arg_u64(const CommandCall& call, std::string_view key);
Result<std::optional<std::uint32_t>> arg_opt_u32(const CommandCall& call, std::string_view key);
Result<std::vector<std::string>> arg_text_list(const CommandCall& call, std::string_view key);

// Several keys of one kind, decoded in the order given; the first refusal is the answer.
template <class T, std::size_t N>
Result<std::array<T, N>> arg_each(const CommandCall& call, const std::string_view (&keys)[N],
                                  Result<T> (*decode)(const CommandCall&, std::string_view)) {
  std::array<T, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    auto v = decode(call, keys[i]);
    if (!v) return fail(v.error());
    out[i] = std::move(*v);
  }
  return out;
}

// A header value counts only when it is visible ASCII (tab, space to tilde).
std::optional<std::string> header(const CommandCall& call, std::string_view name);

// Raw bytes, whether read already or still in the request.
bool is_raw(const CommandCall& call);
// Fills `into` from the raw body and answers the body's whole length, which
// is more than `into` holds when the body is longer.
Result<std::size_t> read_raw_into(const CommandCall& call, std::span<std::uint8_t> into);
// The raw body's bytes, read out of the request first when still there.
Result<Bytes> take_raw(CommandCall& call);

std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause);

}  // namespace orvane::commands
