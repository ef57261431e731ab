#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/bridge/bridge_ping.h"
#include "core/config/app_config.h"
#include "core/ports/child_processes.h"
#include "core/ports/sockets.h"
#include "core/ports/timing.h"
#include "core/sync/breakable_mutex.h"

namespace quarnel {

struct HostFolders;

// The outside pieces the manager works through; tests give fakes.
struct BridgeIo {
  std::shared_ptr<Timing> timing;
  std::shared_ptr<ChildProcesses> children;
  std::shared_ptr<Sockets> sockets;
};

// nullopt on success, else the error text.
using BridgeResult = std::optional<std::string>;

inline constexpr std::string_view kPoisonedLock = "poisoned lock: another task failed inside";

// The bridge service of this run: the authorisation to run it (off at start),
// the child this instance started, the watchdog of the current authorisation.
// Every activation and deactivation advances the generation, so a stale start
// or watchdog never acts. It never kills a process.
// Locks, always in this order: activation, watchdog, lifecycle, child, error.
class BridgeManager : public std::enable_shared_from_this<BridgeManager> {
 public:
  BridgeManager(std::filesystem::path bridge_folder, std::filesystem::path log_path, std::uint16_t port,
                BridgeSettings settings, BridgeIo io);
  ~BridgeManager();
  BridgeManager(const BridgeManager&) = delete;
  BridgeManager& operator=(const BridgeManager&) = delete;

  PingOutcome ping() const;
  bool child_running();
  bool owned_ready();
  BridgeResult ensure_started(std::uint64_t generation);
  BridgeResult stop_owned();
  BridgeResult activate();
  // With `check_generation`, acts only while `generation` is still current.
  BridgeResult deactivate(bool check_generation, std::uint64_t generation);
  BridgeResult capture_permission();
  // The status object as JSON text, keys in their fixed order.
  std::string status_json();

  const std::filesystem::path& bridge_folder() const { return bridge_folder_; }
  const std::filesystem::path& log_path() const { return log_path_; }
  std::uint16_t port() const { return port_; }
  const std::string& owner_token() const { return owner_token_; }
  const BridgeIo& io() const { return io_; }
  bool enabled() const { return enabled_.load(); }
  std::uint64_t generation() const { return generation_.load(); }
  std::uint64_t process_starts() const { return process_starts_.load(); }
  std::uint64_t watchdog_checks() const { return watchdog_checks_.load(); }
  std::uint64_t capture_requests() const { return capture_requests_.load(); }
  std::string last_error();

 private:
  struct Watchdog {
    std::shared_ptr<StopSignal> stop;
    std::thread thread;
  };

  bool authorised(std::uint64_t generation) const { return enabled_.load() && generation_.load() == generation; }
  BridgeResult start_locked(std::uint64_t generation);
  void store_error(const BridgeResult& result);
  static void end_watchdog(std::optional<Watchdog>& watchdog);
  static void run_watchdog(StopSignal& stop, const std::shared_ptr<BridgeManager>& manager, std::uint64_t generation);

  const std::filesystem::path bridge_folder_;
  const std::filesystem::path log_path_;
  const std::uint16_t port_;
  const BridgeSettings settings_;
  const BridgeIo io_;
  const std::string owner_token_;

  BreakableMutex activation_lock_;
  BreakableMutex watchdog_lock_;
  BreakableMutex lifecycle_lock_;
  BreakableMutex child_lock_;
  BreakableMutex error_lock_;

  std::optional<Watchdog> watchdog_;     // under watchdog_lock_
  std::unique_ptr<ChildProcess> child_;  // under child_lock_
  std::string last_error_;               // under error_lock_

  std::atomic<std::uint64_t> generation_{0};
  std::atomic<bool> enabled_{false};
  std::atomic<bool> starting_{false};
  std::atomic<std::uint64_t> process_starts_{0};
  std::atomic<std::uint64_t> watchdog_checks_{0};
  std::atomic<std::uint64_t> capture_requests_{0};
};

// The child's command: the bundle's node with "server.js", run in the bundle folder.
ChildCommand bridge_build_command(const std::filesystem::path& bridge_folder);

// The name of the bundle's node program on this system.
std::string bridge_node_name();

// The registered state object: holders keep the manager alive by sharing it.
struct BridgeService {
  std::shared_ptr<BridgeManager> manager;
};

// Resolves the bridge folder ("bridge-runtime" in the resource folder) and log
// ("bridge-runtime.log" in the application data folder);
// throws std::runtime_error("Bridge resource path" / "Bridge log path"). Starts nothing.
std::unique_ptr<BridgeService> bridge_setup(const HostFolders& folders, std::uint16_t port,
                                            const BridgeSettings& settings, BridgeIo io);

}  // namespace quarnel
