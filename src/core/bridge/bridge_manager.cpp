#include "core/bridge/bridge_manager.h"

#include <stdexcept>

#include "core/app/host_services.h"

namespace quarnel {

BridgeManager::BridgeManager(std::filesystem::path resource_dir, std::filesystem::path log_file, int port)
    : resource_dir_(std::move(resource_dir)), log_file_(std::move(log_file)), port_(port) {}

std::optional<std::string> BridgeManager::deactivate(bool only_generation, std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  if (only_generation && generation != generation_) return std::nullopt;
  enabled_ = false;
  ++generation_;
  // No watchdog or child process exists before the bridge service is started.
  return std::nullopt;
}

bool BridgeManager::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

std::uint64_t BridgeManager::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

std::unique_ptr<BridgeManager> bridge_setup(const HostFolders& folders, int port) {
  if (folders.resources.empty()) throw std::runtime_error("Bridge resource path");
  if (folders.logs.empty()) throw std::runtime_error("Bridge log path");
  return std::make_unique<BridgeManager>(folders.resources / "bridge-runtime", folders.logs / "bridge-runtime.log",
                                         port);
}

}  // namespace quarnel
