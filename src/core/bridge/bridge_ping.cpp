#include "core/bridge/bridge_ping.h"

#include <nlohmann/json.hpp>

#include "core/records/utf8.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto kConnectTimeout = 450ms;
constexpr auto kReadWriteTimeout = 650ms;
constexpr std::size_t kMaxAnswerBytes = 8192;

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_status_200(std::string_view text) {
  if (text.size() <= 11) return false;
  if (!starts_with(text, "HTTP/1.1 200") && !starts_with(text, "HTTP/1.0 200")) return false;
  return text.size() == 12 || text[12] < '0' || text[12] > '9';
}

std::string text_member(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool version_accepted(const std::string& version, const std::string& expected) {
  if (version == expected) return true;
  return version.size() > expected.size() + 1 && starts_with(version, expected) && version[expected.size()] == '.';
}

bool protocol_matches(const json& body, const std::string& tag) {
  auto performance = body.find("performance");
  if (performance == body.end() || !performance->is_object()) return false;
  auto safety = performance->find("captureSafety");
  if (safety == performance->end() || !safety->is_object()) return false;
  auto protocol = safety->find("protocol");
  return protocol != safety->end() && protocol->is_string() && protocol->get<std::string>() == tag;
}

}  // namespace

PingOutcome judge_ping_answer(std::string_view text, const BridgeSettings& settings) {
  PingOutcome rejected{
      PingOutcome::Kind::Rejected, std::nullopt,
      "Port occupé par un service non vérifié " + settings.capture_protocol + ". Aucun remplacement autorisé."};
  if (!is_status_200(text)) return rejected;
  const auto blank = text.find("\r\n\r\n");
  if (blank == std::string_view::npos) return rejected;
  const json body = json::parse(text.substr(blank + 4), nullptr, false);
  if (body.is_discarded() || !body.is_object()) return rejected;
  auto ok = body.find("ok");
  if (ok == body.end() || !ok->is_boolean() || !ok->get<bool>()) return rejected;
  const std::string version = text_member(body, "version");
  if (!version_accepted(version, settings.version)) return rejected;
  auto service = body.find("service");
  if (service == body.end() || !service->is_string() ||
      service->get<std::string>() != settings.service_identity + version)
    return rejected;
  if (!protocol_matches(body, settings.capture_protocol)) return rejected;

  PingOutcome verified{PingOutcome::Kind::Verified, std::nullopt, {}};
  if (auto owner = body.find("lifecycleOwner"); owner != body.end() && owner->is_string())
    verified.lifecycle_owner = owner->get<std::string>();
  return verified;
}

PingOutcome ping_bridge(Sockets& sockets, Timing& timing, std::uint16_t port, const BridgeSettings& settings) {
  std::string error;
  auto connection = sockets.connect_loopback(port, kConnectTimeout, error);
  if (!connection) return {PingOutcome::Kind::Unreachable, std::nullopt, {}};
  if (connection->send_all(kPingRequest, kReadWriteTimeout).status != IoStatus::Done)
    return {PingOutcome::Kind::Rejected, std::nullopt, "Ping Bridge inaccessible"};

  std::string bytes;
  char buffer[kMaxAnswerBytes];
  const auto deadline = timing.now() + kReadWriteTimeout;
  while (bytes.size() < kMaxAnswerBytes) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - timing.now());
    if (left <= 0ms) break;
    const IoResult got = connection->receive(buffer, kMaxAnswerBytes - bytes.size(), left);
    if (got.status != IoStatus::Done) break;
    bytes.append(buffer, got.bytes);
  }
  connection.reset();
  return judge_ping_answer(records::lossy_utf8(bytes), settings);
}

}  // namespace quarnel
