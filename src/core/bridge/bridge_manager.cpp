#include "core/bridge/bridge_manager.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/app/host_services.h"
#include "core/paths/path_text.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/process_id.h"
#include "platform/processes.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartWait = 12s;
constexpr auto kStartPoll = 100ms;
constexpr auto kStopWait = 6s;
constexpr auto kStopPoll = 25ms;
constexpr auto kWatchdogPeriod = 3s;

constexpr const char* kAlreadyEnabled = "Bridge historique déjà autorisé : utiliser Relancer";
constexpr const char* kNotAuthorised = "Bridge historique non autorisé pour cette session";
constexpr const char* kCancelled = "Activation annulée";
constexpr const char* kExternal =
    "Bridge externe préexistant : non contrôlé par cette instance. Aucun arrêt ni remplacement.";
constexpr const char* kNotReady = "Bridge non prêt ou activation annulée. Consulter bridge-runtime.log";
constexpr const char* kStopUnconfirmed =
    "Arrêt du Bridge possédé non confirmé ; surveillance désactivée. Consulter le diagnostic.";
constexpr const char* kCaptureRefused =
    "Capture interdite : Bridge historique non activé ou non possédé par cette instance";

// Runs `work` holding `mutex`; nullopt when an earlier holder failed inside.
template <class Work>
auto under(BreakableMutex& mutex, Work&& work) -> std::optional<std::invoke_result_t<Work>> {
  return mutex.locked([&]() -> std::optional<std::invoke_result_t<Work>> {
    if (mutex.broken()) return std::nullopt;
    return work();
  });
}

BridgeResult or_poisoned(const std::optional<BridgeResult>& result) {
  return result ? *result : BridgeResult(std::string(kPoisonedLock));
}

std::string make_owner_token() {
  const auto nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
  return std::to_string(platform::current_process_id()) + "-" + std::to_string(nanos.count());
}

// Clears a flag on every way out of the scope.
class ClearOnExit {
 public:
  explicit ClearOnExit(std::atomic<bool>& flag) : flag_(flag) {}
  ~ClearOnExit() { flag_.store(false); }
  ClearOnExit(const ClearOnExit&) = delete;
  ClearOnExit& operator=(const ClearOnExit&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

std::string bridge_node_name() {
  return platform::native_path_rules() == platform::PathRules::Windows ? "node.exe" : "node";
}

ChildCommand bridge_build_command(const std::filesystem::path& bridge_folder) {
  // path_to_string drops a verbatim prefix, so the child sees a plain drive path.
  const std::filesystem::path folder(path_to_string(bridge_folder));
  ChildCommand command;
  command.program = folder / bridge_node_name();
  command.arguments = {"server.js"};
  command.working_folder = folder;
  return command;
}

BridgeManager::BridgeManager(std::filesystem::path bridge_folder, std::filesystem::path log_path, std::uint16_t port,
                             BridgeSettings settings, BridgeIo io)
    : bridge_folder_(std::move(bridge_folder)),
      log_path_(std::move(log_path)),
      port_(port),
      settings_(std::move(settings)),
      io_(std::move(io)),
      owner_token_(make_owner_token()) {}

BridgeManager::~BridgeManager() {
  // Only reached without a final deactivation; the watchdog's own reference
  // may be the last one, and a thread cannot join itself.
  if (watchdog_) {
    watchdog_->stop->close();
    if (watchdog_->thread.get_id() == std::this_thread::get_id()) watchdog_->thread.detach();
    else if (watchdog_->thread.joinable()) watchdog_->thread.join();
  }
}

PingOutcome BridgeManager::ping() const { return ping_bridge(*io_.sockets, *io_.timing, port_, settings_); }

bool BridgeManager::child_running() {
  auto running = under(child_lock_, [&] {
    std::string error;
    return child_ && child_->state(error) == ChildState::Running;
  });
  return running.value_or(false);
}

bool BridgeManager::owned_ready() {
  if (!child_running()) return false;
  const PingOutcome answer = ping();
  return answer.kind == PingOutcome::Kind::Verified && answer.lifecycle_owner == owner_token_;
}

BridgeResult BridgeManager::stop_owned() {
  return or_poisoned(under(child_lock_, [&]() -> BridgeResult {
    if (!child_) return std::nullopt;
    std::string error;
    if (child_->state(error) != ChildState::Running) {
      child_.reset();
      return std::nullopt;
    }
    if (child_->has_input()) child_->write_input_and_close("VEXMORA_SHUTDOWN " + owner_token_ + "\n");
    const auto deadline = io_.timing->now() + kStopWait;
    for (;;) {
      if (io_.timing->now() > deadline) return kStopUnconfirmed;
      switch (child_->state(error)) {
        case ChildState::Unknown: return error;
        case ChildState::Running: io_.timing->sleep_for(kStopPoll); break;
        case ChildState::Exited: child_.reset(); return std::nullopt;
      }
    }
  }));
}

BridgeResult BridgeManager::ensure_started(std::uint64_t generation) {
  return or_poisoned(under(lifecycle_lock_, [&]() -> BridgeResult {
    if (!authorised(generation)) return kNotAuthorised;
    BridgeResult result;
    {
      starting_.store(true);
      ClearOnExit clear(starting_);
      result = start_locked(generation);
    }
    store_error(result);
    return result;
  }));
}

BridgeResult BridgeManager::start_locked(std::uint64_t generation) {
  if (!authorised(generation)) return kNotAuthorised;
  const PingOutcome answer = ping();
  switch (answer.kind) {
    case PingOutcome::Kind::Verified:
      if (answer.lifecycle_owner == owner_token_ && child_running()) return std::nullopt;
      return kExternal;
    case PingOutcome::Kind::Rejected: return answer.message;
    case PingOutcome::Kind::Unreachable: break;
  }
  if (auto failure = stop_owned()) return failure;

  for (const std::string& name : {bridge_node_name(), std::string("server.js"), std::string("package.json")}) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(bridge_folder_ / name, ignored)) return "Bundle Windows incomplet : " + name;
  }
  if (!authorised(generation)) return kCancelled;

  std::error_code created;
  std::filesystem::create_directories(log_path_.parent_path(), created);
  if (created) return platform::os_error_text(created.value());

  ChildCommand command = bridge_build_command(bridge_folder_);
  command.added_environment.emplace_back("VEXMORA_BRIDGE_OWNER", owner_token_);
  command.output_log = log_path_;
  std::string error;
  std::unique_ptr<ChildProcess> child = io_.children->spawn(command, error);
  if (!child) return error;
  if (!under(child_lock_, [&] {
        child_ = std::move(child);
        return true;
      }))
    return std::string(kPoisonedLock);
  ++process_starts_;

  const auto deadline = io_.timing->now() + kStartWait;
  while (authorised(generation)) {
    if (io_.timing->now() > deadline) break;
    if (owned_ready()) return std::nullopt;
    if (!child_running()) break;
    io_.timing->sleep_for(kStartPoll);
  }
  if (auto failure = stop_owned()) return failure;
  return kNotReady;
}

void BridgeManager::store_error(const BridgeResult& result) {
  under(error_lock_, [&] {
    last_error_ = result.value_or("");
    return true;
  });
}

std::string BridgeManager::last_error() {
  return under(error_lock_, [&] { return last_error_; }).value_or("");
}

BridgeResult BridgeManager::activate() {
  std::uint64_t generation = 0;
  const BridgeResult authorised = or_poisoned(under(activation_lock_, [&]() -> BridgeResult {
    if (enabled_.load()) return kAlreadyEnabled;
    enabled_.store(true);
    generation = ++generation_;
    return std::nullopt;
  }));
  if (authorised) return authorised;

  if (auto failure = ensure_started(generation)) {
    if (auto undone = deactivate(true, generation)) return undone;
    return failure;
  }

  return or_poisoned(under(activation_lock_, [&]() -> BridgeResult {
    if (!enabled_.load() || generation_.load() != generation) return kCancelled;
    return or_poisoned(under(watchdog_lock_, [&]() -> BridgeResult {
      end_watchdog(watchdog_);
      auto stop = std::make_shared<StopSignal>();
      auto self = shared_from_this();
      watchdog_ = Watchdog{stop, std::thread([stop, self, generation] { run_watchdog(*stop, self, generation); })};
      return std::nullopt;
    }));
  }));
}

void BridgeManager::end_watchdog(std::optional<Watchdog>& watchdog) {
  if (!watchdog) return;
  watchdog->stop->close();
  if (watchdog->thread.joinable()) watchdog->thread.join();
  watchdog.reset();
}

BridgeResult BridgeManager::deactivate(bool check_generation, std::uint64_t generation) {
  return or_poisoned(under(activation_lock_, [&]() -> BridgeResult {
    if (check_generation && generation != generation_.load()) return std::nullopt;
    enabled_.store(false);
    ++generation_;
    if (!under(watchdog_lock_, [&] {
          end_watchdog(watchdog_);
          return true;
        }))
      return std::string(kPoisonedLock);
    return or_poisoned(under(lifecycle_lock_, [&]() -> BridgeResult {
      BridgeResult stopped = stop_owned();
      store_error(stopped);
      return stopped;
    }));
  }));
}

BridgeResult BridgeManager::capture_permission() {
  if (enabled_.load() && owned_ready()) {
    ++capture_requests_;
    return std::nullopt;
  }
  return kCaptureRefused;
}

void BridgeManager::run_watchdog(StopSignal& stop, const std::shared_ptr<BridgeManager>& manager,
                                 std::uint64_t generation) {
  BridgeManager& self = *manager;
  Timing& timing = *self.io_.timing;
  auto next_restart = timing.now();
  unsigned misses = 0;
  std::uint32_t failed_restarts = 0;
  try {
    for (;;) {
      if (timing.wait_for_stop(stop, kWatchdogPeriod)) return;
      if (!self.authorised(generation)) return;
      ++self.watchdog_checks_;
      const PingOutcome answer = self.ping();
      if (answer.kind == PingOutcome::Kind::Verified && answer.lifecycle_owner == self.owner_token_ &&
          self.child_running()) {
        next_restart = timing.now();
        misses = 0;
        failed_restarts = 0;
      } else if (answer.kind != PingOutcome::Kind::Unreachable) {
        misses = 0;  // someone else holds the port: leave it alone
      } else if (misses == 0) {
        misses = 1;  // one unanswered check is tolerated
      } else if (timing.now() < next_restart) {
        misses = std::min(misses + 1, 255u);
      } else {
        if (self.ensure_started(generation)) {
          const auto backoff = std::min(3 << std::min(failed_restarts, 5u), 60);
          next_restart = timing.now() + std::chrono::seconds(backoff);
          if (failed_restarts < UINT32_MAX) ++failed_restarts;
        } else {
          failed_restarts = 0;
        }
        misses = 0;
      }
    }
  } catch (...) {
    // A failure inside the watchdog ends it; the deactivation that joins it goes on.
  }
}

std::string BridgeManager::status_json() {
  const bool running = child_running();
  const PingOutcome answer = ping();
  const bool ready = answer.kind == PingOutcome::Kind::Verified;
  bool external = true;
  if (answer.kind == PingOutcome::Kind::Unreachable) external = false;
  else if (ready) external = !(running && answer.lifecycle_owner == owner_token_);

  std::error_code ignored;
  const bool bundled = std::filesystem::is_regular_file(bridge_folder_ / bridge_node_name(), ignored) &&
                       std::filesystem::is_regular_file(bridge_folder_ / "server.js", ignored);
  const bool watchdog_active = under(watchdog_lock_, [&] { return watchdog_.has_value(); }).value_or(false);
  const std::optional<std::uint32_t> pid =
      under(child_lock_, [&] { return child_ ? std::optional(child_->pid()) : std::nullopt; }).value_or(std::nullopt);

  nlohmann::ordered_json status;
  status["bundled"] = bundled;
  status["ready"] = ready;
  status["external"] = external;
  status["enabled"] = enabled_.load();
  status["watchdogActive"] = watchdog_active;
  status["starting"] = starting_.load();
  status["managedByVexMora"] = running;
  status["ownedReady"] = running && ready && !external;
  status["pid"] = pid ? nlohmann::ordered_json(*pid) : nlohmann::ordered_json(nullptr);
  status["processStarts"] = process_starts_.load();
  status["watchdogChecks"] = watchdog_checks_.load();
  status["captureRequests"] = capture_requests_.load();
  status["error"] = answer.kind == PingOutcome::Kind::Rejected ? answer.message : last_error();
  status["logPath"] = path_to_string(log_path_);
  return status.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::unique_ptr<BridgeService> bridge_setup(const HostFolders& folders, std::uint16_t port,
                                            const BridgeSettings& settings, BridgeIo io) {
  if (folders.resources.empty()) throw std::runtime_error("Bridge resource path");
  if (folders.app_data.empty()) throw std::runtime_error("Bridge log path");
  return std::make_unique<BridgeService>(BridgeService{std::make_shared<BridgeManager>(
      folders.resources / "bridge-runtime", folders.app_data / "bridge-runtime.log", port, settings, std::move(io))});
}

}  // namespace quarnel
