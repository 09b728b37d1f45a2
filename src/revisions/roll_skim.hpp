// The few fields a listing needs from a stored production or revision, read
// in one pass over the text without building the document.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::fsutil {

struct Skim {
  // Top-level values: texts only when they are texts, stamps only when they
  // are non-negative whole numbers.
  // `note`: what an unnamed revision changed, as its editor wrote it.
  std::optional<std::string> id, name, label, note;
  std::optional<std::uint64_t> updated_at, saved_at;
  // From `roll`: entries of `blocks`, its credits as the editor counts them, `config` size.
  std::uint64_t blocks = 0, credits = 0, width = 0, height = 0;
};

// nullopt when the text is not one JSON value.
std::optional<Skim> skim_text(std::string_view text);
// The same fields of a value already parsed (what a store has just written).
Skim skim_value(const nlohmann::json& value);

}  // namespace orvane::fsutil
