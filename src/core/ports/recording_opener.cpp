/*
 * Each request becomes one line under the lock, so threads sharing a RecordingOpener cannot mix
 * their lines, and the empty result returned tells callers it succeeded.
 */
#include "core/ports/recording_opener.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace quarnel {

std::optional<std::string> RecordingOpener::record(const std::string& kind, const std::string& target) {
  std::lock_guard lock(mutex_);
  // Invalid UTF-8 in a target becomes U+FFFD; the library's strict default would throw from
  // dump().
  std::ofstream(record_, std::ios::app) << nlohmann::json{{"kind", kind}, {"target", target}}.dump(
                                               -1, ' ', false, nlohmann::json::error_handler_t::replace)
                                        << '\n';
  return std::nullopt;
}

}  // namespace quarnel
