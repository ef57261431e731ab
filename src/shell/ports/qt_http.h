#pragma once

#include "core/ports/http.h"

namespace quarnel {

// HTTPS with Qt Network: system proxy and certificate store. Each request runs
// its own event loop on the calling thread, so callers wait on a pool thread.
class QtHttp final : public Http {
 public:
  QtHttp();
  Result<std::unique_ptr<HttpClient>> client(const HttpClientOptions& options) override;
};

}  // namespace quarnel
