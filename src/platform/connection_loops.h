#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "core/ports/sockets.h"
#include "platform/files.h"

namespace quarnel::platform {

// The send and receive loops of one connection, the same on every system.
// `Calls` is one system's socket calls:
//   bool wait(bool writable, std::chrono::steady_clock::time_point deadline, int& error);
//   long long send_some(const char* data, std::size_t size);   // < 0 on failure
//   long long receive_some(char* buffer, std::size_t size);    // 0 at the end, < 0 on failure
//   int last_error(); bool retry(int error); bool timed_out(int error);
template <class Calls>
class ConnectionLoops {
 public:
  explicit ConnectionLoops(Calls& calls) : calls_(calls) {}

  IoResult send_all(std::string_view bytes, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    IoResult result;
    while (result.bytes < bytes.size()) {
      int error = 0;
      if (!calls_.wait(true, deadline, error)) return failed(result, error);
      const long long sent = calls_.send_some(bytes.data() + result.bytes, bytes.size() - result.bytes);
      if (sent < 0) {
        const int code = calls_.last_error();
        if (calls_.retry(code)) continue;
        return failed(result, code);
      }
      result.bytes += static_cast<std::size_t>(sent);
    }
    return result;
  }

  IoResult receive(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    IoResult result;
    for (;;) {
      int error = 0;
      if (!calls_.wait(false, deadline, error)) return failed(result, error);
      const long long got = calls_.receive_some(buffer, capacity);
      if (got > 0) {
        result.bytes = static_cast<std::size_t>(got);
        return result;
      }
      if (got == 0) {
        result.status = IoStatus::PeerClosed;
        return result;
      }
      const int code = calls_.last_error();
      if (!calls_.retry(code)) return failed(result, code);
    }
  }

 private:
  IoResult failed(IoResult result, int error) const {
    result.status = calls_.timed_out(error) ? IoStatus::TimedOut : IoStatus::Failed;
    result.error = os_error_text(error);
    return result;
  }
  Calls& calls_;
};

// Milliseconds left before `deadline`, never negative.
inline int millis_left(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace quarnel::platform
