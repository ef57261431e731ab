/*
 * Collects test overrides from environment variables into optionals, each left empty when its
 * variable is unset or its value is rejected, so that callers can fall back to the regular
 * configuration.
 */
#include "core/config/test_settings.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace quarnel {

TestSettings read_test_settings() {
  TestSettings settings;
  if (const char* port = std::getenv("QUARNEL_TEST_BRIDGE_PORT")) {
    char* end = nullptr;
    const long value = std::strtol(port, &end, 10);
    // The whole text must be a number from 1 to 65535: "8080x" stops at the "x" and an empty text
    // consumes nothing, so both are ignored.
    if (end != port && *end == '\0' && value > 0 && value < 65536) settings.bridge_port = static_cast<int>(value);
  }
  if (const char* folder = std::getenv("QUARNEL_TEST_RESOURCE_FOLDER"); folder && *folder)
    settings.resource_folder = std::filesystem::path(folder);
  // A variable that is set but empty counts here: it gives an empty list, not an absent setting.
  if (const char* parents = std::getenv("QUARNEL_TEST_REMOVABLE_MEDIA")) {
    std::vector<std::filesystem::path> folders;
    std::string_view rest = parents;
    while (!rest.empty()) {
      const std::size_t end = rest.find(':');
      // Empty pieces are skipped, so "/a::/b" gives "/a" and "/b". Without a further colon, substr
      // takes the whole rest.
      if (end != 0) folders.emplace_back(std::string(rest.substr(0, end)));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    settings.removable_media_parents = std::move(folders);
  }
  if (const char* host = std::getenv("QUARNEL_TEST_COVER_SERVICES"); host && *host) settings.cover_services_host = host;
  if (const char* host = std::getenv("QUARNEL_TEST_STORE_HOST"); host && *host) settings.store_host = host;
  if (const char* endpoint = std::getenv("QUARNEL_TEST_UPDATE_ENDPOINT"); endpoint && *endpoint)
    settings.update_endpoint = endpoint;
  if (const char* key = std::getenv("QUARNEL_TEST_UPDATE_PUBKEY"); key && *key) settings.update_pubkey = key;
  if (const char* cap = std::getenv("QUARNEL_TEST_UPDATE_SIZE_CAP")) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(cap, &end, 10);
    // Zero is accepted as a cap, unlike for the port.
    if (end != cap && *end == '\0') settings.update_size_cap = value;
  }
  return settings;
}

}  // namespace quarnel
