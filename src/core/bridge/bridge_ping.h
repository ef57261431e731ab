#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/app_config.h"
#include "core/ports/sockets.h"
#include "core/ports/timing.h"

namespace quarnel {

struct PingOutcome {
  enum class Kind { Unreachable, Verified, Rejected };
  Kind kind = Kind::Unreachable;
  std::optional<std::string> lifecycle_owner;  // Verified: the answer's owner when it is a string
  std::string message;                         // Rejected
};

// The whole request: HTTP/1.0 so that the service closes after answering.
inline constexpr std::string_view kPingRequest =
    "GET /api/ping HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

// Judges the bytes a ping read, already decoded as text.
PingOutcome judge_ping_answer(std::string_view text, const BridgeSettings& settings);

// One ping on a fresh connection. Reading has one deadline after the request is
// sent, so a peer that drips bytes cannot hold the ping longer than that.
PingOutcome ping_bridge(Sockets& sockets, Timing& timing, std::uint16_t port, const BridgeSettings& settings);

}  // namespace quarnel
