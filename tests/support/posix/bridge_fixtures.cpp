#include "support/bridge_fixtures.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "core/bridge/loopback_http.h"
#include "platform/process_id.h"
#include "platform/processes.h"
#include "platform/sockets.h"

namespace quarnel::testing_support {

using namespace std::chrono_literals;

// Binding to port 0 lets the system choose, and `getsockname` reads the choice back. The socket is
// closed again, so the port is free but not reserved.
std::uint16_t free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no free port");
  ::close(fd);
  return ntohs(address.sin_port);
}

std::chrono::steady_clock::time_point ScaledTiming::now() {
  std::lock_guard lock(mutex_);
  return fake_base_ + (std::chrono::steady_clock::now() - real_base_) * scale_;
}

void ScaledTiming::sleep_for(std::chrono::nanoseconds duration) {
  int scale;
  {
    // Copied under the lock and used outside it, so a long sleep doesn't block `now` or
    // `set_scale`; a sleep already begun keeps its old scale.
    std::lock_guard lock(mutex_);
    scale = scale_;
  }
  std::this_thread::sleep_for(duration / scale);
}

bool ScaledTiming::wait_for_stop(StopSignal& stop, std::chrono::nanoseconds timeout) {
  int scale;
  {
    std::lock_guard lock(mutex_);
    scale = scale_;
  }
  return stop.wait_for(timeout / scale);
}

// Banks the time passed so far at the old scale, so `now` doesn't jump. After 2 real seconds at
// scale 1 and 1 more at scale 10 it has moved 12 seconds, not 30. The scale must be above zero, as
// waits are divided by it.
void ScaledTiming::set_scale(int scale) {
  std::lock_guard lock(mutex_);
  const auto real = std::chrono::steady_clock::now();
  fake_base_ += (real - real_base_) * scale_;
  real_base_ = real;
  scale_ = scale;
}

// The environment belongs to the whole process, so keep one StandIn alive at a time.
StandIn::StandIn(const std::string& scenario) : port_(free_loopback_port()), log_path_(folder_ / "bridge-runtime.log") {
  const auto scenario_file = folder_.write("scenario.json", scenario);
  // The child inherits these, as the program's own children do.
  ::setenv("QUARNEL_TEST_BRIDGE_PORT", std::to_string(port_).c_str(), 1);
  ::setenv("QUARNEL_BRIDGE_SCENARIO", scenario_file.c_str(), 1);
}

StandIn::~StandIn() {
  // Later tests of the same process must not inherit this stand-in's settings.
  ::unsetenv("QUARNEL_TEST_BRIDGE_PORT");
  ::unsetenv("QUARNEL_BRIDGE_SCENARIO");
  // The test's own clean-up: the product never kills.
  if (external_) ::kill(static_cast<pid_t>(external_->pid()), SIGKILL);
  std::string ignored;
  // Waits for the child to end before the members, and with them the folder holding its log, are
  // destroyed.
  if (external_) eventually([&] { return external_->state(ignored) != ChildState::Running; }, 5s);
}

std::shared_ptr<BridgeManager> StandIn::manager(std::shared_ptr<Timing> timing) {
  BridgeSettings settings = application_configuration().bridge;
  return std::make_shared<BridgeManager>(
      std::filesystem::path(QUARNEL_SOURCE_DIR) / "tests/support/bridge-runtime", log_path_, port_, settings,
      BridgeIo{std::move(timing), platform::system_child_processes(), platform::system_sockets()});
}

void StandIn::start_external(const std::string& owner_token) {
  ChildCommand command =
      bridge_build_command(std::filesystem::path(QUARNEL_SOURCE_DIR) / "tests/support/bridge-runtime");
  command.added_environment.emplace_back("VEXMORA_BRIDGE_OWNER", owner_token);
  command.output_log = log_path_;
  std::string error;
  external_ = platform::system_child_processes()->spawn(command, error);
  if (!external_) throw std::runtime_error(error);
  // Returning only once the child listens lets `set` connect straight away.
  if (!log_contains("LISTENING")) throw std::runtime_error("the stand-in did not listen");
}

// The query goes into the path as it is, so the caller does any escaping.
void StandIn::set(const std::string& query) {
  SystemTiming timing;
  const std::string path = "/__stand-in/scenario?" + query;
  auto sockets = platform::system_sockets();
  const HttpResult result = loopback_http(*sockets, timing, {"POST", port_, path, 950ms, 2900ms, 4096, false});
  if (result.failure != HttpResult::Failure::None || result.status != 200)
    throw std::runtime_error("scenario not changed: " + result.error);
}

bool StandIn::log_contains(const std::string& text, std::chrono::milliseconds limit) const {
  return eventually([&] { return log().find(text) != std::string::npos; }, limit);
}

// Signal 0 delivers nothing and just checks. A child that has ended but is not yet reaped still
// counts.
bool process_exists(std::uint32_t pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Checked before the deadline, so even a zero limit gives one try.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

}  // namespace quarnel::testing_support
