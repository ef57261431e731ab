/*
 * Builds the native side in one pass and answers its window events. create settles the folders,
 * fills the state registry, binds the commands, grants the saved folders and sets up the bridge;
 * HostServices ties these parts together by reference. on_window_event decides by window label and
 * vetoes a close by returning true. on_exit stops the bridge while the registry and the runtime
 * still exist.
 */
#include "core/app/host.h"

#include <iostream>

#include "core/app/close_guard.h"
#include "core/app/command_bindings.h"
#include "core/app/state_registry.h"
#include "core/app/task_runtime.h"
#include "core/bridge/bridge_manager.h"
#include "core/config/app_config.h"
#include "core/config/test_settings.h"
#include "core/drag/track_drag.h"
#include "core/exports/export_receipts.h"
#include "core/file_access/asset_scope.h"
#include "core/file_access/file_gate.h"
#include "core/handoff/rekordbox_handoff.h"
#include "core/music_folders/music_scans.h"
#include "core/music_folders/root_admission.h"
#include "core/music_folders/saved_folder.h"
#include "core/paths/network_paths.h"
#include "core/pending_sources/pending_sources.h"
#include "core/serato/serato_detection.h"
#include "core/updates/pending_update.h"
#include "core/updates/update_tasks.h"
#include "core/windows/companion_windows.h"
#include "core/windows/roadmap_content.h"
#include "platform/processes.h"
#include "platform/sockets.h"

namespace quarnel {

struct Host::Parts {
  Parts(Ports ports, HostFolders folders)
      : file_gate(ports.clock),
        runtime(std::make_unique<TaskRuntime>()),
        services{ports.clock, ports.events, ports.main_thread, ports.windows, ports.dialogs, ports.opener,
                 ports.http,  states,       *runtime,          file_gate,     asset_scope,   std::move(folders)},
        dispatcher(services) {}

  // Tasks still queued at exit reach the state objects and the gate, so the runtime goes first.
  ~Parts() { runtime.reset(); }

  // Members are initialised in this order, not in the order of the initialiser list: services
  // takes references to the four above it and dereferences runtime, and dispatcher takes services,
  // so both must stay last.
  StateRegistry states;
  FileGate file_gate;
  AssetScope asset_scope;
  std::unique_ptr<TaskRuntime> runtime;
  HostServices services;
  Dispatcher dispatcher;
};

std::unique_ptr<Host> Host::create(Ports ports, HostFolders folders) {
  const TestSettings test = read_test_settings();
  // The override has to come before Parts is built, because HostServices keeps its folders const.
  if (test.resource_folder) folders.resources = *test.resource_folder;
  auto parts = std::make_unique<Parts>(ports, std::move(folders));
  StateRegistry& states = parts->states;
  states.add(std::make_unique<PendingSources>(parts->services.clock));
  states.add(std::make_unique<ExportReceipts>());
  states.add(std::make_unique<MusicScans>());
  states.add(std::make_unique<PendingUpdate>());
  states.add(std::make_unique<ExtraScans>());
  states.add(std::make_unique<RoadmapContent>());
  states.add(std::make_unique<CloseGuard>());
  states.add(std::make_unique<FolderChoices>());
  // add returns a reference to the registered object, so its volumes can be set after the registry
  // has taken ownership.
  states.add(std::make_unique<TrackDrag>()).volumes = system_network_volumes();
  states.add(std::make_unique<UpdateTasks>());
  // The bridge, hand-off and process-list states are added further down. A binding may look them
  // up when its command runs, but a get while binding would abort the process.
  bind_commands(parts->dispatcher);
  {
    // The lock covers the whole grant, so code that takes the same mutex cannot change the saved
    // folders halfway through.
    std::lock_guard lock(saved_folder_mutex());
    grant_saved_folders(parts->asset_scope, parts->services.folders.app_data);
  }
  const BridgeSettings& bridge = application_configuration().bridge;
  // A port from the test settings wins over the configured one. If this throws, parts unwinds and
  // its destructor joins the runtime threads.
  states.add(bridge_setup(
      parts->services.folders, static_cast<std::uint16_t>(test.bridge_port.value_or(bridge.port)), bridge,
      BridgeIo{std::make_shared<SystemTiming>(), platform::system_child_processes(), platform::system_sockets()}));
  states.add(std::make_unique<HandoffProcesses>(HandoffProcesses{platform::system_captured_processes()}));
  states.add(std::make_unique<ProcessListSource>(ProcessListSource{platform::system_process_lister()}));
  // The constructor is private, so make_unique cannot call it.
  return std::unique_ptr<Host>(new Host(std::move(parts)));
}

Host::Host(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
// Defined here because Parts is an incomplete type in the header, and unique_ptr needs the full
// type to delete it.
Host::~Host() = default;

Dispatcher& Host::dispatcher() { return parts_->dispatcher; }
HostServices& Host::services() { return parts_->services; }

bool Host::on_window_event(const WindowEvent& event) {
  HostServices& services = parts_->services;
  const std::string& label = event.label;
  const bool companion = label == "live-float" || label == "live-coach";

  switch (event.kind) {
    case WindowEventKind::FocusChanged:
      // Focus moving to or from the main window or a companion can change the stacking, so the
      // coach window is put back on top if it exists. A failure is only logged.
      if ((label == "main" || companion) && services.windows.exists("live-coach")) {
        if (auto failure = keep_coach_window_on_top(services.windows, services.folders.app_data, "live-coach"))
          std::cerr << "Coach topmost : " << *failure << '\n';
      }
      return false;

    case WindowEventKind::Destroyed:
      if (label == "live-coach") services.events.emit("vexmora-live-coach-visibility", "false", "live-service");
      // The hidden engine window would otherwise keep living without a main window, so the
      // application is ended explicitly.
      if (label == "main") services.windows.exit_application(0);
      return false;

    case WindowEventKind::CloseRequested:
      if (companion) {
        // Saved at the close request, while the window still exists and has a geometry to read.
        save_window_geometry(services.windows, services.folders.app_data, label);
        return false;
      }
      if (label == "main") {
        // Without the guard's permission the close is cancelled and the main page is told of the
        // request instead; a later request passes once the guard allows it.
        if (services.states.get<CloseGuard>().allows_close(services.clock.steady_now())) return false;
        services.events.emit("vexmora-close-requested", "null", "main");
        return true;
      }
      if (label == "live-service") {
        // The hidden engine window lives until the application ends.
        services.windows.hide(label);
        services.windows.set_skip_taskbar(label, true);
        return true;
      }
      return false;
  }
  return false;
}

std::optional<std::string> Host::on_exit() {
  auto failure = parts_->services.states.get<BridgeService>().manager->deactivate(false, 0);
  if (!failure) return std::nullopt;
  return "Arrêt Bridge : " + *failure;
}

}  // namespace quarnel
