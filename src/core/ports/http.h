#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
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
  // Handed each piece of the body as it arrives (downloads that write as they go).
  std::function<void(std::string_view)> on_chunk;
};

struct WebResponse {
  int status = 0;
  std::string body;
  bool body_over_cap = false;
};

// One client with its own settings; a transport failure (connection, TLS,
// time-out, body read) is the error text.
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
