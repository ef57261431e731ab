#include "core/app/host.h"

#include <iostream>

#include "core/app/close_guard.h"
#include "core/app/command_bindings.h"
#include "core/app/state_registry.h"
#include "core/app/task_runtime.h"
#include "core/bridge/bridge_manager.h"
#include "core/config/app_config.h"
#include "core/exports/export_receipts.h"
#include "core/music_folders/music_scans.h"
#include "core/pending_sources/pending_sources.h"
#include "core/updates/pending_update.h"
#include "core/windows/companion_windows.h"
#include "core/windows/roadmap_content.h"

namespace quarnel {

struct Host::Parts {
  Parts(Ports ports, HostFolders folders)
      : runtime(std::make_unique<TaskRuntime>()),
        services(ports.clock, ports.events, ports.main_thread, ports.windows, ports.dialogs, ports.opener, states,
                 *runtime, std::move(folders)),
        dispatcher(services) {}

  // Tasks still queued at exit reach the state objects, so the runtime goes first.
  ~Parts() { runtime.reset(); }

  StateRegistry states;
  std::unique_ptr<TaskRuntime> runtime;
  HostServices services;
  Dispatcher dispatcher;
};

std::unique_ptr<Host> Host::create(Ports ports, HostFolders folders) {
  auto parts = std::make_unique<Parts>(ports, std::move(folders));
  StateRegistry& states = parts->states;
  states.add(std::make_unique<PendingSources>());
  states.add(std::make_unique<ExportReceipts>());
  states.add(std::make_unique<MusicScans>());
  states.add(std::make_unique<PendingUpdate>());
  states.add(std::make_unique<ExtraScans>());
  states.add(std::make_unique<RoadmapContent>());
  states.add(std::make_unique<CloseGuard>());
  bind_commands(parts->dispatcher);
  states.add(bridge_setup(parts->services.folders, application_configuration().bridge.port));
  return std::unique_ptr<Host>(new Host(std::move(parts)));
}

Host::Host(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Host::~Host() = default;

Dispatcher& Host::dispatcher() { return parts_->dispatcher; }
HostServices& Host::services() { return parts_->services; }

bool Host::on_window_event(const WindowEvent& event) {
  HostServices& services = parts_->services;
  const std::string& label = event.label;
  const bool companion = label == "live-float" || label == "live-coach";

  switch (event.kind) {
    case WindowEventKind::FocusChanged:
      if ((label == "main" || companion) && services.windows.exists("live-coach")) {
        if (auto failure = keep_coach_window_on_top(services.windows, "live-coach"))
          std::cerr << "Coach topmost : " << *failure << '\n';
      }
      return false;

    case WindowEventKind::Destroyed:
      if (label == "live-coach") services.events.emit("vexmora-live-coach-visibility", "false", "live-service");
      if (label == "main") services.windows.exit_application(0);
      return false;

    case WindowEventKind::CloseRequested:
      if (companion) {
        save_window_geometry(services.windows, label);
        return false;
      }
      if (label == "main") {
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
  auto failure = parts_->services.states.get<BridgeManager>().deactivate(false, 0);
  if (!failure) return std::nullopt;
  return "Arrêt Bridge : " + *failure;
}

}  // namespace quarnel
