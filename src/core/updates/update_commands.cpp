/*
 * Connects the two update commands to the updater. Each command is handed to UpdateTasks as a job
 * that answers through its resolver when the work is done. A check stores the offer it found in
 * the shared PendingUpdate, and an install takes it from there, so an install needs a successful
 * check before it.
 */
#include "core/updates/update_commands.h"

#include <filesystem>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/bridge/bridge_manager.h"
#include "core/config/app_config.h"
#include "core/config/test_settings.h"
#include "core/dispatch/dispatcher.h"
#include "core/records/json_writer.h"
#include "core/updates/pending_update.h"
#include "core/updates/update_tasks.h"
#include "core/updates/updater.h"
#include "platform/processes.h"

namespace quarnel {
namespace {

constexpr const char* kNothingToInstall = "Aucune mise à jour à installer : vérifie d'abord.";

// Built anew for each command, so a check and the install after it each read the configuration and
// the test settings at their own time.
Result<UpdaterSetup> current_updater() {
  const ApplicationConfiguration& config = application_configuration();
  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return failure("Dossier temporaire introuvable : " + error.message());
  return build_updater(config.updater, read_test_settings(), config.version, std::move(temp));
}

Answer check(HostServices& services) {
  auto setup = current_updater();
  if (!setup) return Answer::error(setup.take_error());
  auto found = check_for_update(services.http, *setup);
  if (!found) return Answer::error(found.take_error());
  // Stored before the answer goes out, so an install sent on receiving that answer finds the
  // offer. A check that failed has returned above and leaves the earlier offer in place.
  services.states.get<PendingUpdate>().replace(*found ? std::optional(offer_to_json(**found)) : std::nullopt);
  return Answer::json(update_check_json(setup->current_version, *found));
}

std::string progress_json(std::uint64_t downloaded, std::optional<std::uint64_t> total) {
  records::JsonWriter out;
  out.begin_object().key("downloaded").unsigned_integer(downloaded).key("total");
  // The total is null when the server declared no length; the key itself is always present.
  if (total) {
    out.unsigned_integer(*total);
  } else {
    out.null();
  }
  return out.end_object().take();
}

Answer install(HostServices& services, const std::atomic<bool>& stopping) {
  // Taken before anything can fail: after a failed install, a second attempt gets the "nothing to
  // install" error until a new check has found the update again.
  const auto held = services.states.get<PendingUpdate>().take();
  if (!held) return Answer::error(kNothingToInstall);
  auto setup = current_updater();
  if (!setup) return Answer::error(setup.take_error());

  InstallSteps steps;
  steps.progress = [&services](std::uint64_t downloaded, std::optional<std::uint64_t> total) {
    services.events.emit("vm-update-progress", progress_json(downloaded, total));
  };
  steps.stop_bridge = [&services] { services.states.get<BridgeService>().manager->deactivate(false, 0); };
  // Inverts the convention of spawn: nullopt means the installer was started, a text is the reason
  // it was not.
  steps.start_installer = [](const ChildCommand& command) -> std::optional<std::string> {
    std::string error;
    if (!platform::system_child_processes()->spawn(command, error)) return error;
    return std::nullopt;
  };
  // The exit is posted to the main thread instead of being called from the job that runs the
  // install.
  steps.end_program = [&services] { services.main_thread.post([&services] { services.windows.exit_application(0); }); };
  steps.stopping = &stopping;
  if (auto failed = install_update(services.http, *setup, offer_from_json(*held), steps)) return Answer::error(*failed);
  return Answer::null_value();
}

}  // namespace

void bind_update_commands(Dispatcher& dispatcher) {
  dispatcher.bind_deferred(
      "native_update_check", [](const CommandContext& context, const DecodedArgs&, Resolver resolve) {
        HostServices& services = context.services;
        // The job runs after this handler may have returned, so it owns the resolver and refers to
        // the HostServices object, which must outlive it. The stop flag is not used by a check.
        services.states.get<UpdateTasks>().start(
            [&services, resolve = std::move(resolve)](const std::atomic<bool>&) { resolve(check(services)); });
      });
  dispatcher.bind_deferred("native_update_install",
                           [](const CommandContext& context, const DecodedArgs&, Resolver resolve) {
                             HostServices& services = context.services;
                             services.states.get<UpdateTasks>().start(
                                 [&services, resolve = std::move(resolve)](const std::atomic<bool>& stopping) {
                                   resolve(install(services, stopping));
                                 });
                           });
}

}  // namespace quarnel
