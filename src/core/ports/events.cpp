#include "core/ports/events.h"

namespace quarnel {

std::uint64_t EventSink::listen(std::string event, PageEventHandler handler) {
  std::lock_guard lock(listeners_mutex_);
  const std::uint64_t id = next_listener_++;
  listeners_.emplace(id, Listener{std::move(event), std::move(handler)});
  return id;
}

void EventSink::unlisten(std::uint64_t id) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.erase(id);
}

void EventSink::deliver_page_event(const std::string& event, const std::string& payload_json) {
  // Handlers run while the table is held, so none runs after its unlisten returned.
  std::lock_guard lock(listeners_mutex_);
  for (const auto& [id, listener] : listeners_)
    if (listener.event == event) listener.handler(payload_json);
}

}  // namespace quarnel
