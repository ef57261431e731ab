/*
 * Runs the operations a page asks of the framework itself and answers each with JSON text or an
 * error. run() parses the arguments once, answers the application queries directly and passes the
 * rest by name prefix to the event or window handler, which checks its own arguments before
 * acting. Events go out through the window manager, and window operations act only on the calling
 * window. openOutsideLink() is a separate path that hands permitted links to the opener.
 */
#include "shell/web_bridge/framework_operations.h"

#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/config/app_config.h"
#include "core/config/grants.h"
#include "core/ports/opener.h"
#include "shell/windows/host_window.h"
#include "shell/windows/window_manager.h"

namespace quarnel {

namespace {

using nlohmann::json;

std::string invalidArgs(std::string_view key, std::string_view operation, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(operation) + "`: " + std::string(reason);
}

// The character is taken as unsigned char because std::isalnum is undefined for negative values,
// which bytes of non-ASCII text can have. An empty name is refused first, since all_of is true for
// an empty range.
bool isEventName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

// Parsing with exceptions off gives a discarded value for bad JSON, so empty text and `[1]` both
// end in the same error. On success the value is sure to be an object, which find() relies on.
FrameworkOperations::Arguments parseArguments(const QString& argsJson) {
  json value = json::parse(argsJson.toStdString(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return {json::object(), "the arguments must be a JSON object"};
  return {std::move(value), std::nullopt};
}

// Returns the error text, or nullopt on success; `name` is written only on success.
std::optional<std::string> eventName(const FrameworkOperations::Arguments& args, std::string_view operation,
                                     std::string& name) {
  const json* value = args.find("event");
  if (!value || !value->is_string() || !isEventName(value->get<std::string>())) {
    return invalidArgs("event", operation,
                       "an event name is a non-empty text of letters, digits, '-', '/', ':' and '_'");
  }
  name = value->get<std::string>();
  return std::nullopt;
}

// A missing payload becomes `null`. Invalid UTF-8 is replaced during the dump, which would
// otherwise throw.
QString payloadText(const FrameworkOperations::Arguments& args) {
  const json* payload = args.find("payload");
  return QString::fromStdString(payload ? payload->dump(-1, ' ', false, json::error_handler_t::replace) : "null");
}

// Granted by the default permission set, but not offered by this framework.
Answer notAvailable(std::string_view operation) {
  return Answer::error("Command " + std::string(operation) + " not available");
}

}  // namespace

// The pointer refers into `value`, so it is valid only while these Arguments live unchanged. A key
// that is present with a JSON null gives a non-null pointer.
const nlohmann::json* FrameworkOperations::Arguments::find(std::string_view key) const {
  auto at = value.find(key);
  return at == value.end() ? nullptr : &*at;
}

FrameworkOperations::FrameworkOperations(const ApplicationConfiguration& config, WindowManager& windows, Opener& opener)
    : config_(config), windows_(windows), opener_(opener) {}

Answer FrameworkOperations::run(const QString& windowLabel, const std::string& operation, const QString& argsJson) {
  const Arguments args = parseArguments(argsJson);
  if (args.error) return Answer::error(invalidArgs("args", operation, *args.error));
  if (operation == op::app_get_version) return Answer::json(json(config_.version).dump());
  if (operation == op::app_get_name) return Answer::json(json(config_.product_name).dump());
  // rfind with position 0 can match only at the start, so this is a prefix test.
  if (operation.rfind("event.", 0) == 0) return runEventOperation(windowLabel, operation, args);
  if (operation.rfind("window.", 0) == 0) return runWindowOperation(windowLabel, operation, args);
  return notAvailable(operation);
}

Answer FrameworkOperations::runEventOperation(const QString& windowLabel, const std::string& operation,
                                              const Arguments& args) {
  // Unknown operations are refused before the arguments are checked, so they get the "not
  // available" answer even when the event name is bad too.
  if (operation != op::event_listen && operation != op::event_unlisten && operation != op::event_emit &&
      operation != op::event_emit_to) {
    return notAvailable(operation);
  }
  std::string event;
  if (auto error = eventName(args, operation, event)) return Answer::error(*error);
  // Ids start at 1 and come from one counter for all windows, so two pages never get the same id.
  // No listener is recorded here, which is why unlisten has nothing to undo.
  if (operation == op::event_listen) return Answer::json(std::to_string(nextListener_++));
  if (operation == op::event_unlisten) return Answer::null_value();
  // Stays empty for a plain emit; only emit_to names a window, and there a missing or non-text
  // target is an error.
  std::optional<QString> target;
  if (operation == op::event_emit_to) {
    const json* label = args.find("target");
    if (!label || !label->is_string())
      return Answer::error(invalidArgs("target", operation, "expected a window label"));
    target = QString::fromStdString(label->get<std::string>());
  }
  windows_.relayEvent(QString::fromStdString(event), payloadText(args), windowLabel, target);
  return Answer::null_value();
}

Answer FrameworkOperations::runWindowOperation(const QString& windowLabel, const std::string& operation,
                                               const Arguments& args) {
  HostWindow* window = windows_.find(windowLabel);
  if (!window) return Answer::error("window not found: " + windowLabel.toStdString());
  if (operation == op::window_is_fullscreen) return Answer::json(window->isFullScreen() ? "true" : "false");
  if (operation == op::window_set_fullscreen) {
    const json* on = args.find("fullscreen");
    if (!on || !on->is_boolean()) return Answer::error(invalidArgs("fullscreen", operation, "expected a boolean"));
    window->setFullScreenState(on->get<bool>());
    return Answer::null_value();
  }
  // The window is the timer's context, so the close is dropped if the window is destroyed first.
  if (operation == op::window_close) {
    // After the answer has gone back: closing destroys the page that asked.
    QTimer::singleShot(0, window, [window] { window->close(); });
    return Answer::null_value();
  }
  return notAvailable(operation);
}

void FrameworkOperations::openOutsideLink(const QString& url) {
  static const QStringList allowed{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                   QStringLiteral("tel")};
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || !allowed.contains(parsed.scheme())) return;
  opener_.open_url(parsed.toString(QUrl::FullyEncoded).toStdString());
}

}  // namespace quarnel
