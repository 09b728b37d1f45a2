// Replaces a file's whole content so a reader sees the old content or the
// complete new one, never a half-written file.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace orvane::fsutil {

// Points where a test can make the write fail as the disk would.
enum class WriteStep { open, write, sync, rename };
using FailureSeam = std::function<std::error_code(WriteStep)>;

// Numbers the temporary files of this process; shared by every store.
std::atomic<std::uint64_t>& write_seq();

std::filesystem::path temp_path_for(const std::filesystem::path& target, std::uint64_t seq);

// Returns an empty error code on success; otherwise the system error of the
// failed step ("no file name" for a path without a file name).
std::error_code write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                             const FailureSeam& seam = {});
std::error_code write_atomic(const std::filesystem::path& target, std::string_view text, const FailureSeam& seam = {});

// The same for a file only its owner may read: the temporary is made with mode
// 0600, so the renamed file is 0600 whatever mode the file it replaces had.
// `failed` receives the step that failed.
std::error_code write_atomic_private(const std::filesystem::path& target, std::string_view text,
                                     WriteStep* failed = nullptr, const FailureSeam& seam = {});

// "no file name" and other errors as the caller's text: the system's message.
std::string describe(const std::error_code& ec);

}  // namespace orvane::fsutil
