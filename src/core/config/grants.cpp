/*
 * Works out which operations each window may call, using the capability files that the application
 * configuration lists. The first query through any of the public accessors resolves the whole
 * table, and later queries read that same result. Permission checks refuse by default: an
 * operation without a row, a window without a grant or a page that is not built in gets false. A
 * missing or inconsistent capability file throws out of the query that triggered the resolving.
 */
#include "core/config/grants.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/config/app_config.h"
#include "core/config/embedded_config.h"

namespace quarnel {
namespace {

using nlohmann::json;

constexpr std::string_view core_default_permission = "core-default";

struct ResolvedGrants {
  std::vector<std::string> core_default;
  std::vector<OperationGrants> table;  // in the order operations first appear
};

std::vector<std::string> read_core_default() {
  const json in = json::parse(embedded_config("permissions/core-default.json"));
  std::vector<std::string> operations;
  for (const auto& [area, names] : in.at("areas").items())
    for (const auto& name : names) operations.push_back(name.get<std::string>());
  return operations;
}

// Keeps one row per operation, which lets operation_allowed stop at the first match. Repeated
// grants are not merged, so an operation granted by two routes lists both.
void add_grant(std::vector<OperationGrants>& table, const std::string& operation, CommandGrant grant) {
  auto it = std::find_if(table.begin(), table.end(), [&](const auto& g) { return g.operation == operation; });
  // insert returns the new element's position; the old iterator would not survive the vector
  // growing.
  if (it == table.end()) it = table.insert(table.end(), OperationGrants{operation, {}});
  it->grants.push_back(std::move(grant));
}

ResolvedGrants resolve() {
  ResolvedGrants resolved{read_core_default(), {}};
  std::vector<std::string> identifiers = application_configuration().capabilities;
  // Sorts a copy, because the configuration keeps its own order and the grants must follow the
  // sorted one.
  std::sort(identifiers.begin(), identifiers.end());
  for (const std::string& identifier : identifiers) {
    const json capability = json::parse(embedded_config("capabilities/" + identifier + ".json"));
    if (capability.at("identifier").get<std::string>() != identifier)
      throw std::runtime_error("capability file names another identifier: " + identifier);
    // Grants hold only for built-in pages; a capability that is not for them grants nothing here.
    if (!capability.at("builtinPages").get<bool>()) continue;
    for (const auto& window : capability.at("windows")) {
      for (const auto& permission : capability.at("permissions")) {
        const std::string name = permission.get<std::string>();
        CommandGrant grant{window.get<std::string>(), identifier};
        // The set's name expands to its operations; any other permission is taken as an operation
        // name itself. Two windows with "core-default" of three operations plus one single
        // operation make 2 x (3 + 1) = 8 grants.
        if (name == core_default_permission) {
          for (const auto& operation : resolved.core_default) add_grant(resolved.table, operation, grant);
        } else {
          add_grant(resolved.table, name, grant);
        }
      }
    }
  }
  return resolved;
}

const ResolvedGrants& resolved_grants() {
  static const ResolvedGrants resolved = resolve();
  return resolved;
}

}  // namespace

// The span views a static vector, so it stays valid after the call.
std::span<const OperationGrants> grant_table() { return resolved_grants().table; }

std::span<const std::string> core_default_operations() { return resolved_grants().core_default; }

bool operation_allowed(std::string_view operation, std::string_view window_label, bool builtin_page) {
  if (!builtin_page) return false;
  for (const auto& entry : grant_table()) {
    if (entry.operation != operation) continue;
    return std::any_of(entry.grants.begin(), entry.grants.end(),
                       [&](const CommandGrant& grant) { return grant.window == window_label; });
  }
  return false;
}

std::string operation_refusal_text(std::string_view operation) {
  std::string out = "Command ";
  out.append(operation).append(" not allowed by ACL");
  return out;
}

}  // namespace quarnel
