#include "updates/probes.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string_view>

#include "updates/install.hpp"

namespace orvane::updates {
namespace {

std::string_view trim(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// Shell-style value of os-release: optionally quoted, with backslash escapes.
std::string unquote(std::string_view v) {
  v = trim(v);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) ++i;
    out.push_back(v[i]);
  }
  return out;
}

}  // namespace

std::optional<std::string> system_name(const std::filesystem::path& os_release) {
  std::ifstream in(os_release);
  if (!in) return std::nullopt;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = trim(line);
    constexpr std::string_view key = "PRETTY_NAME=";
    if (!l.starts_with(key)) continue;
    std::string value(trim(unquote(l.substr(key.size()))));
    if (value.empty() || value.size() > 31) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

bool update_installable(const std::filesystem::path& exe) {
  auto bundle = install_folder(exe);
  if (!bundle) return true;
  // The new install is unpacked beside the old one and exchanged with it, which
  // needs a writable parent folder on the same device as the install itself.
  auto parent = bundle->parent_path();
  struct stat a {
  }, b{};
  if (::stat(bundle->c_str(), &a) != 0 || ::stat(parent.c_str(), &b) != 0) return true;
  if (a.st_dev != b.st_dev) return false;
  return ::access(parent.c_str(), W_OK) == 0;
}

bool update_installable() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return true;
  return update_installable(exe);
}

}  // namespace orvane::updates
