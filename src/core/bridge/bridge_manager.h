#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quarnel {

struct HostFolders;

// Owns the bridge service of this run: its folder, log file and port, the
// authorisation to run it (off at start) and the generation that every
// activation and deactivation advances.
class BridgeManager {
 public:
  BridgeManager(std::filesystem::path resource_dir, std::filesystem::path log_file, int port);

  // Withdraws the authorisation and stops what this instance started.
  // With `check_generation`, acts only while `generation` is still current.
  std::optional<std::string> deactivate(bool check_generation, std::uint64_t generation);

  const std::filesystem::path& resource_dir() const { return resource_dir_; }
  const std::filesystem::path& log_file() const { return log_file_; }
  int port() const { return port_; }
  bool enabled() const { return enabled_.load(); }
  std::uint64_t generation() const { return generation_.load(); }
  std::string last_error() const;

 private:
  std::optional<std::string> stop_owned();

  const std::filesystem::path resource_dir_;
  const std::filesystem::path log_file_;
  const int port_;
  std::mutex activation_lock_;
  std::atomic<bool> enabled_{false};
  std::atomic<std::uint64_t> generation_{0};
  mutable std::mutex error_lock_;
  std::string last_error_;
};

// Resolves the bridge folder ("bridge-runtime" in the resource folder) and log
// ("bridge-runtime.log" in the application data folder);
// throws std::runtime_error("Bridge resource path" / "Bridge log path"). Starts nothing.
std::unique_ptr<BridgeManager> bridge_setup(const HostFolders& folders, int port);

}  // namespace quarnel
