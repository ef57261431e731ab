#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/app/host_services.h"
#include "core/dispatch/dispatcher.h"

namespace quarnel {

enum class WindowEventKind { CloseRequested, Destroyed, FocusChanged };

struct WindowEvent {
  std::string label;
  WindowEventKind kind;
};

// The assembled native side: state objects registered in order, the dispatcher with every command bound.
class Host {
 public:
  struct Ports {
    Clock& clock;
    EventSink& events;
    MainThread& main_thread;
    WindowHost& windows;
    Dialogs& dialogs;
    Opener& opener;
    Http& http;
  };

  // Throws std::runtime_error("Bridge resource path" / "Bridge log path") when a
  // bridge folder cannot be resolved; start-up treats that as fatal.
  static std::unique_ptr<Host> create(Ports ports, HostFolders folders);
  ~Host();

  Dispatcher& dispatcher();
  HostServices& services();

  // Window-event hook, on the event-loop thread; true means "cancel this close request".
  bool on_window_event(const WindowEvent& event);

  // Final exit event: deactivates the bridge; returns the stderr line to write ("Arrêt Bridge : …") or nullopt.
  std::optional<std::string> on_exit();

 private:
  struct Parts;
  explicit Host(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace quarnel
