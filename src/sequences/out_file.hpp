// A file opened for one frame and written through a reused 1 MiB buffer;
// blocks of 64 KiB or more go straight to the file, with what the buffer holds.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace orvane::dpx {

class OutFile {
 public:
  explicit OutFile(std::vector<std::uint8_t>& buffer) : buf_(buffer) {}
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // Created or truncated, 0666 before the process mask; failure: path, ": ", cause.
  Status open(const std::filesystem::path& path);
  // Failures are the system's cause alone; the caller names the step.
  Status put(std::span<const std::uint8_t> bytes);
  Status flush_and_close();

 private:
  static constexpr std::size_t kDirect = 64 << 10;
  Status drain();
  std::vector<std::uint8_t>& buf_;
  std::size_t used_ = 0;
  int fd_ = -1;
};

inline void put_be32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
inline void put_be16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void put_le32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void put_le16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Colour composited over black in integers: (c x a + 127) / 255.
inline std::uint32_t over_black(std::uint32_t c, std::uint32_t a) { return (c * a + 127) / 255; }

}  // namespace orvane::dpx
