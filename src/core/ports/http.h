#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records/result.h"

namespace quarnel {

struct HttpClientOptions {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds total_timeout{12000};
};

struct WebRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // A body longer than this is not kept: the transfer stops and the response says so.
  std::size_t body_cap = 8u << 20;
  // Off for downloads that write the body elsewhere as it arrives.
  bool keep_body = true;
  // Handed the declared length ("Content-Length") once the headers are in, none
  // when the answer has no usable one; false stops the transfer.
  std::function<bool(std::optional<std::uint64_t>)> on_length;
  // Handed each piece of the body as it arrives; false stops the transfer.
  std::function<bool(std::string_view)> on_chunk;
};

struct WebResponse {
  int status = 0;
  std::string body;
  bool body_over_cap = false;
  bool stopped = false;  // one of the request's handlers stopped the transfer
};

// One client with its own settings; a transport failure (connection, TLS,
// time-out, a connection lost while the body arrives) is the error text.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual Result<WebResponse> get(const WebRequest& request) = 0;
};

// HTTPS through the system proxy and certificate store.
class Http {
 public:
  virtual ~Http() = default;
  virtual Result<std::unique_ptr<HttpClient>> client(const HttpClientOptions& options) = 0;
};

}  // namespace quarnel
