// The few fields a listing needs from a stored production or revision, read
// in one pass over the text without building the document.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace orvane::fsutil {

struct Skim {
  // Top-level values: texts only when they are texts, stamps only when they
  // are non-negative whole numbers.
  // `note`: what an unnamed revision changed, as its editor wrote it.
  std::optional<std::string> id, name, label, note;
  std::optional<std::uint64_t> updated_at, saved_at;
  // From `roll`: entries of `blocks`, its credits as the editor counts them, `config` size.
  std::uint64_t blocks = 0, credits = 0, width = 0, height = 0;

  // The first value, in the order of the text, whose type a production cannot
  // have ("\"name\" is a number, not a string"): the document is not an object;
  // `id` or `name` not a string; `updatedAt` not a number (a null name or stamp
  // reads as none); `roll` or `roll.config` not an object; `roll.blocks` or a
  // block's `rows` not an array; a block not an object.

  std::optional<std::string> wrong;
};

// The JSON reader's message when the text is not one JSON value.
Result<Skim> skim_text(std::string_view text);

// The same fields of a value already parsed (what a store has just written).
Skim skim_value(const nlohmann::json& value);

}  // namespace orvane::fsutil
