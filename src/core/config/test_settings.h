#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace quarnel {

// Settings that tests give through the environment so that several programs
// run side by side; a bridge child inherits them.
//   QUARNEL_TEST_BRIDGE_PORT      the bridge port
//   QUARNEL_TEST_RESOURCE_FOLDER  the folder that holds "bridge-runtime"
//   QUARNEL_TEST_REMOVABLE_MEDIA  the folders removable drives are mounted below, ":"-separated
struct TestSettings {
  std::optional<int> bridge_port;
  std::optional<std::filesystem::path> resource_folder;
  std::optional<std::vector<std::filesystem::path>> removable_media_parents;
};

// Read from the environment at each call; a malformed port is ignored.
TestSettings read_test_settings();

}  // namespace quarnel
