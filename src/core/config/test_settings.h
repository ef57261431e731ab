#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarnel {

// Settings that tests give through the environment so that several programs
// run side by side; a bridge child inherits them.
//   QUARNEL_TEST_BRIDGE_PORT      the bridge port
//   QUARNEL_TEST_RESOURCE_FOLDER  the folder that holds "bridge-runtime"
//   QUARNEL_TEST_REMOVABLE_MEDIA  the folders removable drives are mounted below, ":"-separated
//   QUARNEL_TEST_COVER_SERVICES   "host:port" answering in place of the online cover services
//   QUARNEL_TEST_STORE_HOST       "host:port" of the store search addresses handed to the opener
//   QUARNEL_TEST_UPDATE_ENDPOINT  the update manifest's address
//   QUARNEL_TEST_UPDATE_PUBKEY    the update signatures' public key (base64 of the key file)
//   QUARNEL_TEST_UPDATE_SIZE_CAP  the largest update package in bytes
struct TestSettings {
  std::optional<int> bridge_port;
  std::optional<std::filesystem::path> resource_folder;
  std::optional<std::vector<std::filesystem::path>> removable_media_parents;
  std::optional<std::string> cover_services_host;
  std::optional<std::string> store_host;
  std::optional<std::string> update_endpoint;
  std::optional<std::string> update_pubkey;
  std::optional<std::uint64_t> update_size_cap;
};

// Read from the environment at each call; a malformed port is ignored.
TestSettings read_test_settings();

}  // namespace quarnel
