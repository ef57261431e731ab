#include "core/bridge/bridge_commands.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/bridge/loopback_http.h"
#include "core/dispatch/arg_decoding.h"
#include "core/dispatch/dispatcher.h"
#include "core/records/record_writers.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::size_t kMaxAnswer = 65536;

std::optional<std::string_view> route_path(const std::string& route) {
  if (route == "ping") return "/api/ping";
  if (route == "now-playing") return "/api/now-playing";
  if (route == "capture-status") return "/api/capture/status";
  return std::nullopt;
}

std::optional<std::string_view> capture_path(const std::string& action) {
  if (action == "pause") return "/api/capture/pause";
  if (action == "resume") return "/api/capture/resume";
  return std::nullopt;
}

// The reader's message first, then its position: "{message} at line L column C".
std::string reader_error_text(const json::parse_error& failure) {
  std::string text = json_parse_failure_text(failure);
  const std::string lead = "parse error at line ";
  const auto comma = text.find(", column ");
  const auto colon = text.find(": ");
  if (text.rfind(lead, 0) != 0 || comma == std::string::npos || colon == std::string::npos || colon < comma)
    return text;
  const std::string line = text.substr(lead.size(), comma - lead.size());
  const std::string column = text.substr(comma + 9, colon - comma - 9);
  return text.substr(colon + 2) + " at line " + line + " column " + column;
}

// Parses one JSON value behind the arguments' depth guard, so that a deep body
// cannot overflow a stack when it is written back.
std::optional<json> parse_body(const std::string& body, std::string& error) {
  if (auto deep = json_nesting_failure(body)) {
    error = *deep;
    return std::nullopt;
  }
  try {
    return json::parse(body);
  } catch (const json::parse_error& failure) {
    error = reader_error_text(failure);
    return std::nullopt;
  }
}

Answer bridge_answer(json data) { return Answer::json(bridge_response_body(BridgeResponse{true, std::move(data)})); }

Answer status_answer(BridgeManager& manager, const BridgeResult& result) {
  if (result) return Answer::error(*result);
  return Answer::json(manager.status_json());
}

std::shared_ptr<BridgeManager> shared_manager(const CommandContext& context) {
  return context.services.states.get<BridgeService>().manager;
}

}  // namespace

Answer bridge_read(BridgeManager& manager, const std::string& route) {
  const auto path = route_path(route);
  if (!path) return Answer::error("Route LIVE non autorisée");
  if (route == "now-playing") {
    if (auto refused = manager.capture_permission()) return Answer::error(*refused);
  }
  const HttpResult reply = loopback_http(*manager.io().sockets, *manager.io().timing,
                                         {"GET", manager.port(), *path, 950ms, 2900ms, kMaxAnswer, true});
  switch (reply.failure) {
    case HttpResult::Failure::Transport:
      return Answer::error("Bridge Rekordbox indisponible sur 127.0.0.1:" + std::to_string(manager.port()) + " : " +
                           reply.error);
    case HttpResult::Failure::DeclaredTooLong: return Answer::error("Réponse Bridge anormalement longue");
    case HttpResult::Failure::BodyTooLong: return Answer::error("Réponse Bridge trop longue");
    case HttpResult::Failure::Body: return Answer::error(reply.error);
    case HttpResult::Failure::None: break;
  }
  if (reply.status < 200 || reply.status > 299)
    return Answer::error("Bridge Rekordbox : erreur HTTP " + std::to_string(reply.status) + " " +
                         std::string(reason_phrase(reply.status)));
  std::string error;
  auto value = parse_body(reply.body, error);
  if (!value) return Answer::error("Le Bridge n'a pas renvoyé de JSON valide : " + error);
  return bridge_answer(std::move(*value));
}

Answer bridge_capture(BridgeManager& manager, const std::string& action) {
  const auto path = capture_path(action);
  if (!path) return Answer::error("Action de capture non autorisée");
  if (auto refused = manager.capture_permission()) return Answer::error(*refused);
  const HttpResult reply = loopback_http(*manager.io().sockets, *manager.io().timing,
                                         {"POST", manager.port(), *path, 950ms, 5000ms, kMaxAnswer, false});
  switch (reply.failure) {
    case HttpResult::Failure::Transport: return Answer::error("Commande de capture non confirmée : " + reply.error);
    case HttpResult::Failure::DeclaredTooLong:
    case HttpResult::Failure::BodyTooLong: return Answer::error("Réponse capture trop longue");
    case HttpResult::Failure::Body: return Answer::error(reply.error);
    case HttpResult::Failure::None: break;
  }
  std::string error;
  auto value = parse_body(reply.body, error);
  if (!value) return Answer::error(error);
  const bool success = reply.status >= 200 && reply.status <= 299;
  if (success && value->is_object()) {
    auto ok = value->find("ok");
    if (ok != value->end() && ok->is_boolean() && ok->get<bool>()) return bridge_answer(std::move(*value));
  }
  json reason = nullptr;
  if (value->is_object()) {
    if (auto it = value->find("error"); it != value->end()) reason = *it;
  }
  return Answer::error("Capture non confirmée : " + reason.dump(-1, ' ', false, json::error_handler_t::replace));
}

Answer bridge_ensure(BridgeManager& manager) {
  try {
    return status_answer(manager, manager.ensure_started(manager.generation()));
  } catch (const std::exception& failure) {
    return Answer::error(std::string("Relance du Bridge interrompue : ") + failure.what());
  }
}

Answer bridge_lifecycle(BridgeManager& manager, bool enabled, bool confirmed, const std::string& window_label) {
  if (window_label != "main" || (enabled && !confirmed))
    return Answer::error("Activation explicite requise depuis la fenêtre principale");
  try {
    return status_answer(manager, enabled ? manager.activate() : manager.deactivate(false, 0));
  } catch (const std::exception& failure) {
    return Answer::error(failure.what());
  }
}

Answer bridge_bundle_status(BridgeManager& manager) { return Answer::json(manager.status_json()); }

void bind_bridge_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_bridge_read", [](const CommandContext& context, const DecodedArgs& args) {
    return bridge_read(*shared_manager(context), args.text("route"));
  });
  dispatcher.bind("native_bridge_capture", [](const CommandContext& context, const DecodedArgs& args) {
    return bridge_capture(*shared_manager(context), args.text("action"));
  });
  dispatcher.bind("native_bridge_ensure", [](const CommandContext& context, const DecodedArgs&) {
    return bridge_ensure(*shared_manager(context));
  });
  dispatcher.bind("native_bridge_lifecycle", [](const CommandContext& context, const DecodedArgs& args) {
    return bridge_lifecycle(*shared_manager(context), args.boolean("enabled"), args.boolean("confirmed"),
                            context.window_label);
  });
  dispatcher.bind("native_bridge_bundle_status", [](const CommandContext& context, const DecodedArgs&) {
    return bridge_bundle_status(*shared_manager(context));
  });
}

}  // namespace quarnel
