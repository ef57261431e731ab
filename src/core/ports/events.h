#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quarnel {

// Pushes a named event to the pages. `payload_json` is JSON text. With a target
// label only the web views of that window receive it. Returns an error text on failure.
// It also holds the application-wide listeners for events that pages emit; the
// window relay hands every page event to `deliver_page_event`.
class EventSink {
 public:
  using PageEventHandler = std::function<void(const std::string& payload_json)>;

  virtual ~EventSink() = default;
  virtual std::optional<std::string> emit(const std::string& event, const std::string& payload_json,
                                          const std::optional<std::string>& target_label = std::nullopt) = 0;

  // Answers the id that `unlisten` takes. Handlers run on the relaying thread and must be quick.
  std::uint64_t listen(std::string event, PageEventHandler handler);
  void unlisten(std::uint64_t id);
  void deliver_page_event(const std::string& event, const std::string& payload_json);

 private:
  struct Listener {
    std::string event;
    PageEventHandler handler;
  };
  std::mutex listeners_mutex_;
  std::uint64_t next_listener_ = 0;
  std::map<std::uint64_t, Listener> listeners_;
};

// Listens for as long as it lives.
class ScopedListener {
 public:
  ScopedListener(EventSink& events, std::string event, EventSink::PageEventHandler handler)
      : events_(events), id_(events.listen(std::move(event), std::move(handler))) {}
  ~ScopedListener() { events_.unlisten(id_); }
  ScopedListener(const ScopedListener&) = delete;
  ScopedListener& operator=(const ScopedListener&) = delete;

 private:
  EventSink& events_;
  std::uint64_t id_;
};

}  // namespace quarnel
