#pragma once

#include <filesystem>

#include "core/ports/clock.h"
#include "core/ports/dialogs.h"
#include "core/ports/events.h"
#include "core/ports/main_thread.h"
#include "core/ports/opener.h"
#include "core/ports/windows.h"

namespace quarnel {

class StateRegistry;
class TaskRuntime;

// Folders the host keeps its own files in (application data, logs, resources).
struct HostFolders {
  std::filesystem::path app_data;    // roaming application data joined with the identifier
  std::filesystem::path local_data;  // local application data joined with the identifier (artwork cache)
  std::filesystem::path logs;
  std::filesystem::path resources;
};

// Everything a command body may reach: the ports to the outside, the shared
// state objects and the folders. Built once at start-up, lives until exit.
class HostServices {
 public:
  HostServices(Clock& clock, EventSink& events, MainThread& main_thread, WindowHost& windows, Dialogs& dialogs,
               Opener& opener, StateRegistry& states, TaskRuntime& runtime, HostFolders folders)
      : clock(clock), events(events), main_thread(main_thread), windows(windows), dialogs(dialogs),
        opener(opener), states(states), runtime(runtime), folders(std::move(folders)) {}

  Clock& clock;
  EventSink& events;
  MainThread& main_thread;
  WindowHost& windows;
  Dialogs& dialogs;
  Opener& opener;
  StateRegistry& states;
  TaskRuntime& runtime;
  const HostFolders folders;
};

}  // namespace quarnel
