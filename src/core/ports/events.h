#pragma once

#include <optional>
#include <string>

namespace quarnel {

// Pushes a named event to the pages. `payload_json` is JSON text. With a target
// label only the web views of that window receive it. Returns an error text on failure.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual std::optional<std::string> emit(const std::string& event, const std::string& payload_json,
                                          const std::optional<std::string>& target_label = std::nullopt) = 0;
};

}  // namespace quarnel
