#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/ports/http.h"
#include "core/records/result.h"
#include "core/updates/minisign.h"

namespace quarnel {

// A package on disk in a folder only this user can read, with the hash of the
// bytes as they arrived.
struct DownloadedPackage {
  std::filesystem::path folder;
  std::filesystem::path file;
  std::uint64_t size = 0;
  Blake2b512 digest{};
};

struct PackageRequest {
  std::string url;
  std::uint64_t size_cap = 0;
  std::filesystem::path temp_parent;
  // Called after every piece with the running sum and the declared length.
  std::function<void(std::uint64_t downloaded, std::optional<std::uint64_t> total)> progress;
  const std::atomic<bool>* stopping = nullptr;  // set when the program ends: the transfer stops
};

// Streams the package into a new private folder below `temp_parent`. Refused as
// soon as the declared or received size passes the cap; nothing is left behind on failure.
Result<DownloadedPackage> download_package(HttpClient& client, const PackageRequest& request);

// The file's name from the address's last path segment ("quarnel-4.0.45.run"),
// reduced to safe characters; "quarnel-update" when nothing is left.
std::string package_file_name(std::string_view url);

}  // namespace quarnel
