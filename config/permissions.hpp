// The operations of the shell's services that pages may call, from which
// window and which pages, and the URLs the opener may open. Compiled in and
// read-only for the life of the process.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane::config {

struct ScopeValue;
using ScopeMap = std::map<std::string, ScopeValue>;
using ScopeList = std::vector<ScopeValue>;

// A JSON-like value; each service reads its own shape from it.
struct ScopeValue {
  std::variant<std::nullptr_t, bool, double, std::string, ScopeList, ScopeMap> value;
};

struct ScopeRule {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

enum class OriginKind { local, remote };

struct Grant {
  OriginKind origin = OriginKind::local;
  std::string remote_url_pattern;  // only for remote grants
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  std::optional<std::uint64_t> scope_id;
};

struct PermissionTable {
  std::map<std::string, std::vector<Grant>> allowed_ops;  // byte order of the name
  std::map<std::string, std::vector<Grant>> denied_ops;
  std::map<std::uint64_t, ScopeRule> op_scopes;
  std::map<std::string, ScopeRule> service_scopes;
  bool checks_own_commands = false;
};

PermissionTable permission_table();

}  // namespace orvane::config
