#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/bridge/bridge_manager.h"
#include "support/temp_folder.h"

namespace quarnel::testing_support {

// A loopback port nothing listens on right now.
std::uint16_t free_loopback_port();

// Real time that the test can speed up: after `set_scale(k)` every second of
// the manager's waiting lasts 1/k of a real second.
class ScaledTiming final : public Timing {
 public:
  std::chrono::steady_clock::time_point now() override;
  void sleep_for(std::chrono::nanoseconds duration) override;
  bool wait_for_stop(StopSignal& stop, std::chrono::nanoseconds timeout) override;
  void set_scale(int scale);

 private:
  std::mutex mutex_;
  int scale_ = 1;
  std::chrono::steady_clock::time_point real_base_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point fake_base_ = real_base_;
};

// The stand-in bridge of tests/support/bridge-runtime, run by the manager
// (owned) or by the test itself (external), on a port of its own.
class StandIn {
 public:
  // `scenario` is the JSON text of the scenario file.
  explicit StandIn(const std::string& scenario = "{}");
  ~StandIn();

  std::uint16_t port() const { return port_; }
  const std::filesystem::path& log_path() const { return log_path_; }
  std::string log() const { return read_text(log_path_); }
  // The manager over the stand-in's bundle, with the system's ports and `timing`.
  std::shared_ptr<BridgeManager> manager(std::shared_ptr<Timing> timing = std::make_shared<SystemTiming>());
  // Starts the stand-in as another program would (no owner token from us).
  void start_external(const std::string& owner_token = "");
  // Changes scenario keys of a running stand-in ("framing=chunked&nowPlayingBytes=65536").
  void set(const std::string& query);
  // Waits until the log holds `text`; false after `limit`.
  bool log_contains(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  TempFolder folder_;
  std::uint16_t port_;
  std::filesystem::path log_path_;
  std::unique_ptr<ChildProcess> external_;
};

// Whether a process of that id still exists (a reaped child does not).
bool process_exists(std::uint32_t pid);

// Polls `done` every few milliseconds up to `limit`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace quarnel::testing_support
