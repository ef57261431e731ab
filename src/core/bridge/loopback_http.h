#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/sockets.h"
#include "core/ports/timing.h"

namespace quarnel {

// One HTTP/1.1 request to 127.0.0.1 on a fresh connection, never through a
// proxy and without redirects. Bodies may come with a length, chunked or
// delimited by the close.
struct HttpRequest {
  std::string_view method;  // "GET" or "POST" (sent without a body)
  std::uint16_t port = 0;
  std::string_view path;
  std::chrono::milliseconds connect_timeout{0};
  std::chrono::milliseconds total_timeout{0};
  std::size_t max_body = 0;
  bool body_only_on_success = false;  // leave the body of a status outside 200..299 unread
};

struct HttpResult {
  enum class Failure { None, Transport, DeclaredTooLong, BodyTooLong, Body };
  Failure failure = Failure::None;
  std::string error;  // for Transport and Body
  int status = 0;
  std::string body;
};

HttpResult loopback_http(Sockets& sockets, Timing& timing, const HttpRequest& request);

// The standard reason phrase of a status code ("Not Found"), empty when unknown.
std::string_view reason_phrase(int status);

}  // namespace quarnel
