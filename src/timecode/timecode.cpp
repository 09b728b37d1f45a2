/*
 * Turns time code labels into frame counts and back. parse checks a label against the rounded
 * rate, frame_number gives its position, and Timecode::plus adds to that position and rebuilds a
 * label, wrapping after 24 hours. Drop-frame skips label numbers, not frames, so frame_number
 * subtracts the skipped numbers and plus puts them back; both must use the same skip_count.
 */
#include "timecode/timecode.hpp"

#include <fmt/format.h>

#include <array>
#include <limits>

namespace orvane {
namespace timecode {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Frames skipped at the start of a dropping minute.
std::uint64_t skip_count(std::uint32_t rate) { return rate == 60 ? 4 : 2; }

bool drop_applies(const Timecode& tc, std::uint32_t num, std::uint32_t den) { return tc.drop && drop_rate(num, den); }

}  // namespace

std::uint32_t nominal_rate(std::uint32_t fps_num, std::uint32_t fps_den) {
  if (fps_den == 0) return 1;
  // Adding half the divisor before the division rounds: 30000/1001 gives 61001/2002, which is 30.
  // The 64-bit terms cannot overflow. The function never returns 0, which plus relies on when it
  // divides.
  std::uint64_t r = (2 * std::uint64_t{fps_num} + fps_den) / (2 * std::uint64_t{fps_den});
  if (r > std::numeric_limits<std::uint32_t>::max()) r = std::numeric_limits<std::uint32_t>::max();
  return r < 2 ? 1 : static_cast<std::uint32_t>(r);
}

bool drop_rate(std::uint32_t fps_num, std::uint32_t fps_den) {
  auto r = nominal_rate(fps_num, fps_den);
  return fps_den == 1001 && (r == 30 || r == 60);
}

Result<Timecode> parse(std::string_view text, std::uint32_t fps_num, std::uint32_t fps_den) {
  std::string_view t = trim(text);
  bool drop = t.find(';') != std::string_view::npos;
  std::array<std::uint32_t, 4> f{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = t.find_first_of(":;", start);
    std::string_view piece = t.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    bool digits = piece.size() == 2 && piece[0] >= '0' && piece[0] <= '9' && piece[1] >= '0' && piece[1] <= '9';
    // The count is tested before f is written, so a fifth field fails instead of running past the
    // array.
    if (!digits || count == 4) return fail(fmt::format("{} is not a timecode", t));
    f[count++] = static_cast<std::uint32_t>((piece[0] - '0') * 10 + (piece[1] - '0'));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (count != 4) return fail(fmt::format("{} is not a timecode", t));
  Timecode tc{f[0], f[1], f[2], f[3], false};
  auto rate = nominal_rate(fps_num, fps_den);
  if (tc.hours > 23 || tc.minutes > 59 || tc.seconds > 59 || tc.frames >= rate) {
    return fail(fmt::format("{} is not a timecode at this frame rate", t));
  }
  if (!drop) return tc;
  if (!drop_rate(fps_num, fps_den)) return fail("Drop-frame timecode is only for 29.97 and 59.94.");
  // At 29.97 the labels 00:01:00;00 and 00:01:00;01 do not exist, while 00:10:00;00 does, since
  // every tenth minute keeps its numbers.
  if (tc.seconds == 0 && tc.minutes % 10 != 0 && tc.frames < skip_count(rate)) {
    return fail(fmt::format("Drop-frame timecode skips {}.", t));
  }
  tc.drop = true;
  return tc;
}

std::string to_text(const Timecode& tc) {
  return fmt::format("{:02}:{:02}:{:02}{}{:02}", tc.hours, tc.minutes, tc.seconds, tc.drop ? ';' : ':', tc.frames);
}

std::uint64_t frame_number(const Timecode& tc, std::uint32_t fps_num, std::uint32_t fps_den) {
  std::uint64_t r = nominal_rate(fps_num, fps_den);
  std::uint64_t m = std::uint64_t{tc.hours} * 60 + tc.minutes;
  std::uint64_t f = (m * 60 + tc.seconds) * r + tc.frames;
  // m - m / 10 counts the minutes so far that skipped numbers. At 29.97, 01:00:00;00 is 108000 - 2
  // * 54 = 107892.
  if (drop_applies(tc, fps_num, fps_den)) f -= skip_count(static_cast<std::uint32_t>(r)) * (m - m / 10);
  return f;
}

}  // namespace timecode

Timecode Timecode::plus(std::uint64_t n, std::uint32_t fps_num, std::uint32_t fps_den) const {
  std::uint64_t r = timecode::nominal_rate(fps_num, fps_den);
  std::uint64_t f = timecode::frame_number(*this, fps_num, fps_den);
  std::uint64_t t = 0;
  if (timecode::drop_applies(*this, fps_num, fps_den)) {
    std::uint64_t k = timecode::skip_count(static_cast<std::uint32_t>(r));
    std::uint64_t p = r * 600 - 9 * k;  // frames in ten drop-frame minutes
    std::uint64_t day = p * 144;
    // Both terms are reduced first, so a large n cannot overflow the sum.
    t = (f % day + n % day) % day;
    std::uint64_t d = t / p, rem = t % p;
    // In each block of ten the first minute has r * 60 frames and the others k fewer. At 29.97,
    // one frame after 00:00:59;29 is t = 1800, where (1800 - 2) / 1798 = 1 adds 2, and 1802 reads
    // 00:01:00;02. The test on rem keeps the unsigned subtraction from wrapping.
    t += 9 * k * d + (rem > k ? k * ((rem - k) / (r * 60 - k)) : 0);
  } else {
    std::uint64_t day = r * 86400;
    t = (f % day + n % day) % day;
  }
  Timecode out;
  out.hours = static_cast<std::uint32_t>(t / (r * 3600));
  out.minutes = static_cast<std::uint32_t>((t / (r * 60)) % 60);
  out.seconds = static_cast<std::uint32_t>((t / r) % 60);
  out.frames = static_cast<std::uint32_t>(t % r);
  out.drop = drop;
  return out;
}

}  // namespace orvane
