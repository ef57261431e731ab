#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// Framework operations used by the page script interface.
namespace op {
inline constexpr std::string_view app_get_version = "app.get_version";
inline constexpr std::string_view app_get_name = "app.get_name";
inline constexpr std::string_view event_emit = "event.emit";
inline constexpr std::string_view event_emit_to = "event.emit_to";
inline constexpr std::string_view event_listen = "event.listen";
inline constexpr std::string_view event_unlisten = "event.unlisten";
inline constexpr std::string_view window_is_fullscreen = "window.is_fullscreen";
inline constexpr std::string_view window_set_fullscreen = "window.set_fullscreen";
inline constexpr std::string_view window_close = "window.close";
}  // namespace op

// One grant: the window label it holds for; every grant is for built-in pages only.
struct CommandGrant {
  std::string window;
  std::string capability;
};

struct OperationGrants {
  std::string operation;
  std::vector<CommandGrant> grants;  // in the order of the capability identifiers sorted as text
};

// Resolved from the capability files compiled into the program, once, on first use.
std::span<const OperationGrants> grant_table();

// The operations of the framework's core default permission set.
std::span<const std::string> core_default_operations();

bool operation_allowed(std::string_view operation, std::string_view window_label, bool builtin_page);

// "Command {operation} not allowed by ACL"
std::string operation_refusal_text(std::string_view operation);

}  // namespace quarnel
