#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/child_processes.h"
#include "core/ports/http.h"
#include "core/records/result.h"
#include "core/updates/minisign.h"
#include "core/updates/update_manifest.h"

namespace quarnel {

struct UpdaterSettings;
struct TestSettings;

inline constexpr std::uint64_t kDefaultPackageSizeCap = 1ull << 30;

// What the updater works with, built from the configuration (and the test settings).
struct UpdaterSetup {
  std::string endpoint;
  MinisignPublicKey key;
  std::uint64_t size_cap = kDefaultPackageSizeCap;
  std::string platform;
  std::string current_version;
  std::string user_agent;
  std::vector<std::string> installer_arguments;  // the install mode "passive": no questions, progress only
  std::filesystem::path temp_parent;
};

// Refused: no endpoint, an endpoint that is not https, a key that is not a minisign public key.
Result<UpdaterSetup> build_updater(const UpdaterSettings& settings, const TestSettings& test,
                                   const std::string& current_version, std::filesystem::path temp_parent);

// The manifest asked for and read: an offer newer than the running version, or
// nothing (HTTP 204, a version not greater).
Result<std::optional<UpdateOffer>> check_for_update(Http& http, const UpdaterSetup& setup);

struct InstallSteps {
  std::function<void(std::uint64_t downloaded, std::optional<std::uint64_t> total)> progress;
  std::function<void()> stop_bridge;
  // Starts the installer and lets it run on after the program ends; the error text on failure.
  std::function<std::optional<std::string>(const ChildCommand&)> start_installer;
  std::function<void()> end_program;
  const std::atomic<bool>* stopping = nullptr;
};

// Download, verification, bridge stop, second verification, installer start, end
// of the program. nullopt once the installer runs; otherwise the error text.
std::optional<std::string> install_update(Http& http, const UpdaterSetup& setup, const UpdateOffer& offer,
                                          const InstallSteps& steps);

}  // namespace quarnel
