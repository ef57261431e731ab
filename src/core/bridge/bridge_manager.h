#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quarnel {

struct HostFolders;

// Owns the bridge service of this run: its folder, log file and port, and the
// generation that every start and stop advances.
class BridgeManager {
 public:
  BridgeManager(std::filesystem::path resource_dir, std::filesystem::path log_file, int port);

  // Switches the bridge off for this run and stops what this instance started.
  // With `only_generation`, acts only while `generation` is still current.
  std::optional<std::string> deactivate(bool only_generation, std::uint64_t generation);

  const std::filesystem::path& resource_dir() const { return resource_dir_; }
  const std::filesystem::path& log_file() const { return log_file_; }
  int port() const { return port_; }
  bool enabled() const;
  std::uint64_t generation() const;

 private:
  const std::filesystem::path resource_dir_;
  const std::filesystem::path log_file_;
  const int port_;
  mutable std::mutex mutex_;
  bool enabled_ = true;
  std::uint64_t generation_ = 0;
};

// Resolves the bridge folder ("bridge-runtime") and log ("bridge-runtime.log");
// throws std::runtime_error("Bridge resource path" / "Bridge log path"). Starts nothing.
std::unique_ptr<BridgeManager> bridge_setup(const HostFolders& folders, int port);

}  // namespace quarnel
