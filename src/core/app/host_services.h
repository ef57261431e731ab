#pragma once

#include <filesystem>

#include "core/ports/clock.h"
#include "core/ports/dialogs.h"
#include "core/ports/events.h"
#include "core/ports/http.h"
#include "core/ports/main_thread.h"
#include "core/ports/opener.h"
#include "core/ports/windows.h"

namespace quarnel {

class AssetScope;
class FileGate;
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
struct HostServices {
  Clock& clock;
  EventSink& events;
  MainThread& main_thread;
  WindowHost& windows;
  Dialogs& dialogs;
  Opener& opener;
  Http& http;
  StateRegistry& states;
  TaskRuntime& runtime;
  // The one way into the user's folders, and the folders the pages may load files from.
  FileGate& file_gate;
  AssetScope& asset_scope;
  const HostFolders folders;
};

}  // namespace quarnel
