#include "core/bridge/bridge_manager.h"

#include <stdexcept>

#include "core/app/host_services.h"

namespace quarnel {

BridgeManager::BridgeManager(std::filesystem::path resource_dir, std::filesystem::path log_file, int port)
    : resource_dir_(std::move(resource_dir)), log_file_(std::move(log_file)), port_(port) {}

std::optional<std::string> BridgeManager::deactivate(bool check_generation, std::uint64_t generation) {
  std::lock_guard activation(activation_lock_);
  if (check_generation && generation != generation_.load()) return std::nullopt;
  enabled_.store(false);
  ++generation_;
  auto failure = stop_owned();
  std::lock_guard error(error_lock_);
  last_error_ = failure.value_or("");
  return failure;
}

// No watchdog or child process exists before the bridge service is started.
std::optional<std::string> BridgeManager::stop_owned() { return std::nullopt; }

std::string BridgeManager::last_error() const {
  std::lock_guard error(error_lock_);
  return last_error_;
}

std::unique_ptr<BridgeManager> bridge_setup(const HostFolders& folders, int port) {
  if (folders.resources.empty()) throw std::runtime_error("Bridge resource path");
  if (folders.app_data.empty()) throw std::runtime_error("Bridge log path");
  return std::make_unique<BridgeManager>(folders.resources / "bridge-runtime",
                                         folders.app_data / "bridge-runtime.log", port);
}

}  // namespace quarnel
