/*
 * Supplies time through an interface, with steady_now for measuring spans and unix_ms for
 * wall-clock stamps.
 */
#pragma once

#include <chrono>
#include <cstdint>

namespace quarnel {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point steady_now() const = 0;
  virtual std::int64_t unix_ms() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point steady_now() const override { return std::chrono::steady_clock::now(); }
  std::int64_t unix_ms() const override {
    using namespace std::chrono;
    // This clock can jump when the system time is set, so differences are no reliable durations.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
};

}  // namespace quarnel
