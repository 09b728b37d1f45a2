// The plain record of one command call and its answer, as the dispatcher sees
// it: no WebKit request in sight, so the same calls run from a test tool.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace orvane::commands {

using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;
// Header names are kept in lower case; HTTP treats them so.
using Headers = std::map<std::string, std::string>;

// A raw body still in its request, for a command that reads it straight to
// where it belongs (a frame's slice into its frame) rather than into a buffer.
struct BodyStream {
  std::optional<std::size_t> length;  // as announced, where it was
  // Fills `into` from the body, short only where the body ends; a failure is the cause.
  std::function<Result<std::size_t>(std::span<std::uint8_t> into)> read;
};

struct CommandCall {
  std::string name;
  std::variant<json, Bytes, BodyStream> body;  // named arguments, raw bytes, or raw bytes still to read
  Headers headers;
  std::string window;  // label of the calling window ("" when there is none)
};

struct RawReply {
  Bytes bytes;
};

using Reply = std::variant<json, RawReply>;
using Answer = std::function<void(Result<Reply>)>;  // called exactly once

inline Result<Reply> json_reply(json value) { return Reply{std::move(value)}; }
inline Result<Reply> raw_reply(Bytes bytes) { return Reply{RawReply{std::move(bytes)}}; }

// A step's result as the call's answer: its value as JSON (null for a
// Status), or as raw bytes, else its error text unchanged.
template <class T>
Result<Reply> answer(Result<T> r) {
  if (!r) return fail(std::move(r.error()));
  return json_reply(json(std::move(*r)));
}
inline Result<Reply> answer(const Status& r) {
  if (!r) return fail(r.error());
  return json_reply(nullptr);
}
inline Result<Reply> answer_raw(Result<Bytes> r) {
  if (!r) return fail(std::move(r.error()));
  return raw_reply(std::move(*r));
}

}  // namespace orvane::commands
