/*
 * Binds the LIVE window commands and holds the window logic behind them. Handlers that touch
 * windows pass through on_main_thread, which runs the work on the event-loop thread and brings its
 * answer back. Helpers report a refusal as an optional text, where empty means success, and
 * answer_of turns that into the command's answer. The companions "live-float" and "live-coach"
 * share the application data folder for their stored pins and geometry, and opening either one
 * first makes sure "live-service" exists.
 */
#include "core/windows/live_window_commands.h"

#include <map>
#include <utility>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/bridge/bridge_manager.h"
#include "core/dispatch/dispatcher.h"
#include "core/file_access/owned_files.h"
#include "core/windows/companion_files.h"
#include "core/windows/companion_windows.h"
#include "core/windows/window_placement.h"
#include "core/windows/window_table.h"

namespace quarnel {

namespace {

using Failure = std::optional<std::string>;
using LayoutTable = std::map<std::string, std::pair<int, int>, std::less<>>;

// Width and height in logical pixels for each layout name. The same name can differ between
// windows: "overlay" is 430 by 760 here but 720 by 270 for the coach.
const LayoutTable& float_layouts() {
  static const LayoutTable table{{"overlay", {430, 760}}, {"companion-compact", {430, 560}}};
  return table;
}

const LayoutTable& coach_layouts() {
  static const LayoutTable table{{"standard", {820, 440}},
                                 {"detailed", {700, 760}},
                                 {"compact", {700, 360}},
                                 {"overlay", {720, 270}},
                                 {"overlay-r9", {430, 580}}};
  return table;
}

// An empty failure means success and becomes a null answer; a text becomes an error answer.
Answer answer_of(const Failure& failure) { return failure ? Answer::error(*failure) : Answer::null_value(); }

// Window work belongs to the event-loop thread.
Answer on_main_thread(HostServices& services, const std::function<Answer(WindowHost&)>& work) {
  // The answer and the work are captured by reference. That holds because run_and_wait returns
  // only after the work has run, so handlers may in turn capture their own locals and arguments by
  // reference.
  Answer answer = Answer::null_value();
  services.main_thread.run_and_wait([&] { answer = work(services.windows); });
  return answer;
}

// Show, unminimise, then whatever `before_focus` adds, then focus; the first refusal stops.
Failure reshow(WindowHost& windows, const std::string& label, const std::function<Failure()>& before_focus = {}) {
  if (auto refused = windows.show(label)) return refused;
  if (auto refused = windows.unminimize(label)) return refused;
  if (before_focus) {
    if (auto refused = before_focus()) return refused;
  }
  return windows.focus(label);
}

// Calling this again is harmless: an existing window is left untouched and counts as success.
Failure ensure_live_service_window(WindowHost& windows) {
  if (windows.exists("live-service")) return std::nullopt;
  if (auto refused = windows.create(live_service_window())) return "Service LIVE : " + *refused;
  return std::nullopt;
}

Failure open_live_window(WindowHost& windows, const std::filesystem::path& app_data) {
  // Comes first so that a refusal leaves no companion window opened without its service window.
  if (auto refused = ensure_live_service_window(windows)) return refused;
  const std::string label = "live-float";
  // A window that already exists keeps its current place and size; stored geometry is applied only
  // to a newly created one.
  if (windows.exists(label)) return reshow(windows, label);
  // The stored pin goes into the window definition, so the window starts with it. When no
  // preference can be read, load_window_pinned gives true and the window starts pinned.
  if (auto refused = windows.create(companion_window(label, load_window_pinned(app_data, label))))
    return "Dazivaver UZEZ : " + *refused;
  // Has to follow the creation, since it resizes and moves an existing window. It reports nothing,
  // so a missing geometry file does not turn a successful opening into an error.
  clamp_window_placement(windows, app_data, label);
  return std::nullopt;
}

Failure open_live_coach_window(WindowHost& windows, const std::filesystem::path& app_data) {
  if (auto refused = ensure_live_service_window(windows)) return refused;
  const std::string label = "live-coach";
  // Used on both paths below. It reads the stored pin at the time it runs and does nothing for an
  // unpinned coach.
  const auto keep_on_top = [&] { return keep_coach_window_on_top(windows, app_data, label); };
  // keep_on_top runs between unminimise and focus because it ignores a hidden or minimised window;
  // run earlier, it would skip a coach that was being brought back.
  if (windows.exists(label)) return reshow(windows, label, keep_on_top);
  if (auto refused = windows.create(companion_window(label, load_window_pinned(app_data, label))))
    return "Coach flottant impossible : " + *refused;
  clamp_window_placement(windows, app_data, label);
  // A refusal here is returned as the command's error although the window has been created.
  return keep_on_top();
}

// Absent windows are skipped, so closing when none is open succeeds. A refusal for "live-float"
// ends the loop and "live-coach" stays open.
Failure close_companions(WindowHost& windows) {
  for (const char* label : {"live-float", "live-coach"}) {
    if (!windows.exists(label)) continue;
    if (auto refused = windows.close(label)) return refused;
  }
  return std::nullopt;
}

// The window keeps its new state when the file cannot be written.
Answer set_pinned(WindowHost& windows, const std::filesystem::path& app_data, const std::string& label, bool enabled) {
  // The window changes first. If it refuses, the file keeps the old value, so the next opening
  // does not start with a pin that was never applied.
  if (auto refused = windows.set_always_on_top(label, enabled)) return Answer::error(*refused);
  const auto prefs = companion_prefs_path(app_data, label);
  if (!prefs) return Answer::error(prefs.error());
  return answer_of(write_whole_file(*prefs, write_live_window_prefs({enabled})));
}

// Answers from the window itself, not from the preference file, so it stays right even when
// set_pinned could not write the file.
Answer pinned_state(WindowHost& windows, const std::string& label) {
  const auto state = windows.state(label);
  if (!state) return Answer::error(state.error());
  return Answer::json(state->always_on_top ? "true" : "false");
}

// Shared by both layout commands; the table and the two error texts are what differ. `missing` is
// answered when the window does not exist, `unknown` when the table lacks the requested name.
Answer apply_layout(HostServices& services, const std::string& label, const std::string& orientation,
                    const LayoutTable& table, const char* missing, const char* unknown) {
  return on_main_thread(services, [&](WindowHost& windows) {
    if (!windows.exists(label)) return Answer::error(missing);
    const auto size = table.find(orientation);
    if (size == table.end()) return Answer::error(unknown);
    if (auto refused = windows.set_logical_size(label, size->second.first, size->second.second))
      return Answer::error(*refused);
    // Dumping through json adds the quotes and escapes a JSON string needs: compact is sent as
    // "compact", quotes included. The event goes out only after the resize succeeded, and only to
    // the resized window.
    nlohmann::json payload = orientation;
    services.events.emit("vexmora-live-layout-mode", payload.dump(), label);
    return Answer::null_value();
  });
}

Answer snap_live_window(WindowHost& windows, const std::string& side) {
  if (!windows.exists("live-float")) return Answer::error("Fenêtre LIVE absente");
  const auto monitor = windows.current_monitor("live-float");
  if (!monitor) return Answer::error(monitor.error());
  // Two separate cases: the query itself failed (above), or it worked but found no monitor for the
  // window (here).
  if (!*monitor) return Answer::error("Écran actif introuvable");
  const auto state = windows.state("live-float");
  if (!state) return Answer::error(state.error());
  // Works with the outer size, which includes the window frame, so the frame is counted when the
  // window is placed at the edge. No position for the given side is answered as an invalid snap.
  const auto position = snapped_position(**monitor, state->outer_size, side);
  if (!position) return Answer::error("Aimantation LIVE invalide");
  return answer_of(windows.set_outer_position("live-float", *position));
}

Answer clear_preferences(WindowHost& windows, const std::filesystem::path& app_data) {
  // Runs before any deletion: if a window refuses to close, the files stay in place.
  if (auto refused = close_companions(windows)) return Answer::error(*refused);
  // Both paths are computed before the loop starts. The first one that has no path or cannot be
  // removed ends the command, so a legacy file may remain after the preference file has gone.
  for (const auto& path : {companion_prefs_path(app_data, "live-float"), legacy_live_window_path(app_data)}) {
    if (!path) return Answer::error(path.error());
    if (auto refused = remove_owned_file(*path)) return Answer::error(*refused);
  }
  return Answer::null_value();
}

void bind_opening_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_ensure_live_service", [](const CommandContext& context, const DecodedArgs&) {
    return on_main_thread(context.services,
                          [](WindowHost& windows) { return answer_of(ensure_live_service_window(windows)); });
  });
  dispatcher.bind("native_open_live_window", [](const CommandContext& context, const DecodedArgs&) {
    const auto& app_data = context.services.folders.app_data;
    return on_main_thread(context.services,
                          [&](WindowHost& windows) { return answer_of(open_live_window(windows, app_data)); });
  });
  dispatcher.bind("native_open_live_coach_window", [](const CommandContext& context, const DecodedArgs&) {
    HostServices& services = context.services;
    Answer answer = on_main_thread(services, [&](WindowHost& windows) {
      return answer_of(open_live_coach_window(windows, services.folders.app_data));
    });
    // Sent only once the coach is open. The target "live-service" exists by then, because opening
    // the coach ensured it.
    if (answer.ok) services.events.emit("vexmora-live-coach-visibility", "true", "live-service");
    return answer;
  });
  dispatcher.bind("native_live_coach_window_is_open", [](const CommandContext& context, const DecodedArgs&) {
    // Looks only at whether the window exists; a minimised or hidden coach still counts as open.
    return on_main_thread(context.services, [](WindowHost& windows) {
      return Answer::json(windows.exists("live-coach") ? "true" : "false");
    });
  });
  dispatcher.bind("native_close_vexmora_auxiliary_windows", [](const CommandContext& context, const DecodedArgs&) {
    return on_main_thread(context.services, [](WindowHost& windows) { return answer_of(close_companions(windows)); });
  });
  dispatcher.bind("native_live_focus_main", [](const CommandContext& context, const DecodedArgs&) {
    return on_main_thread(context.services, [](WindowHost& windows) {
      if (!windows.exists("main")) return Answer::error("Fenêtre principale absente");
      if (auto refused = windows.show("main")) return Answer::error(*refused);
      return answer_of(windows.focus("main"));
    });
  });
  dispatcher.bind("native_open_bridge_interface", [](const CommandContext& context, const DecodedArgs&) {
    // The port is asked for on each call, so the address follows the one the bridge manager
    // reports at that moment. No window is touched, hence no on_main_thread.
    const auto port = context.services.states.get<BridgeService>().manager->port();
    return answer_of(context.services.opener.open_url("http://127.0.0.1:" + std::to_string(port)));
  });
}

void bind_pin_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_companion_pin", [](const CommandContext& context, const DecodedArgs& args) {
    const std::string& label = args.text("label");
    // The label comes from the caller, and this path is computed to refuse a label that is not a
    // companion. Without it, "main" would pass the existence test below and be pinned. set_pinned
    // computes the path again for its write.
    const auto prefs = companion_prefs_path(context.services.folders.app_data, label);
    if (!prefs) return Answer::error(prefs.error());
    return on_main_thread(context.services, [&](WindowHost& windows) {
      if (!windows.exists(label)) return Answer::error("Companion absent");
      return set_pinned(windows, context.services.folders.app_data, label, args.boolean("enabled"));
    });
  });
  dispatcher.bind("native_companion_get_pinned", [](const CommandContext& context, const DecodedArgs& args) {
    const std::string& label = args.text("label");
    // Same label test as in the pin command; the path itself is not used to read the pin.
    const auto prefs = companion_prefs_path(context.services.folders.app_data, label);
    if (!prefs) return Answer::error(prefs.error());
    return on_main_thread(context.services, [&](WindowHost& windows) {
      if (!windows.exists(label)) return Answer::error("Companion absent");
      return pinned_state(windows, label);
    });
  });
  dispatcher.bind("native_live_window_pin", [](const CommandContext& context, const DecodedArgs& args) {
    const auto& app_data = context.services.folders.app_data;
    return on_main_thread(context.services, [&](WindowHost& windows) {
      // The label is fixed in this command, so only the window's existence needs testing.
      if (!windows.exists("live-float")) return Answer::error("Fenêtre LIVE absente");
      return set_pinned(windows, app_data, "live-float", args.boolean("enabled"));
    });
  });
  dispatcher.bind("native_live_window_get_pinned", [](const CommandContext& context, const DecodedArgs&) {
    return on_main_thread(context.services, [](WindowHost& windows) {
      if (!windows.exists("live-float")) return Answer::error("Fenêtre LIVE absente");
      return pinned_state(windows, "live-float");
    });
  });
}

void bind_placement_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_live_window_layout", [](const CommandContext& context, const DecodedArgs& args) {
    return apply_layout(context.services, "live-float", args.text("orientation"), float_layouts(),
                        "Fenêtre LIVE absente", "Disposition LIVE invalide");
  });
  dispatcher.bind("native_live_coach_window_layout", [](const CommandContext& context, const DecodedArgs& args) {
    return apply_layout(context.services, "live-coach", args.text("orientation"), coach_layouts(),
                        "Coach flottant absent", "Disposition Coach invalide");
  });
  dispatcher.bind("native_live_window_snap", [](const CommandContext& context, const DecodedArgs& args) {
    return on_main_thread(context.services,
                          [&](WindowHost& windows) { return snap_live_window(windows, args.text("side")); });
  });
  dispatcher.bind("native_live_window_minimize", [](const CommandContext& context, const DecodedArgs&) {
    return on_main_thread(context.services, [](WindowHost& windows) {
      if (!windows.exists("live-float")) return Answer::error("Fenêtre LIVE absente");
      return answer_of(windows.minimise("live-float"));
    });
  });
  dispatcher.bind("native_clear_vexmora_preferences", [](const CommandContext& context, const DecodedArgs&) {
    const auto& app_data = context.services.folders.app_data;
    return on_main_thread(context.services, [&](WindowHost& windows) { return clear_preferences(windows, app_data); });
  });
}

}  // namespace

void bind_live_window_commands(Dispatcher& dispatcher) {
  bind_opening_commands(dispatcher);
  bind_pin_commands(dispatcher);
  bind_placement_commands(dispatcher);
}

}  // namespace quarnel
