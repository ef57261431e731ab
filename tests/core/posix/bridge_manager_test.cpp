#include "core/bridge/bridge_manager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <atomic>
#include <future>
#include <thread>

#include "support/bridge_fixtures.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::eventually;
using testing_support::StandIn;

const BridgeSettings& settings() { return application_configuration().bridge; }

// Adds no Content-Length, so the body ends where the text ends.
std::string ping_answer(const std::string& head, const json& body) { return head + "\r\n\r\n" + body.dump(); }

// The smallest body that passes: the service text must end in the same version as the version
// field. The owner is left out unless given, because an answer without one is valid too.
json good_body(const std::string& version, const std::optional<std::string>& owner = std::nullopt) {
  json body = {{"ok", true},
               {"version", version},
               {"service", settings().service_identity + version},
               {"performance", {{"captureSafety", {{"protocol", settings().capture_protocol}}}}}};
  if (owner) body["lifecycleOwner"] = *owner;
  return body;
}

TEST(BridgePing, AcceptanceRulesInOrder) {
  const std::string v = settings().version;
  const std::string ok = "HTTP/1.0 200 OK";
  // Replaces one top-level field of a valid body. Passing nullptr stores a JSON null and does not
  // remove the key, so the "version missing" row tests a null value.
  auto with = [&](const char* key, json value) {
    json body = good_body(v);
    body[key] = std::move(value);
    return ping_answer(ok, body);
  };
  json no_tag = good_body(v);
  no_tag["performance"]["captureSafety"]["protocol"] = "other";
  json no_level = good_body(v);
  no_level["performance"].erase("captureSafety");
  // Builds version and service from the same longer text. An extension has to start with a dot: if
  // the configured version were 1.2, then 1.2.3 would pass and 1.21 would not.
  const json patch = good_body(v + ".3");

  struct Case {
    const char* name;
    std::string text;
    bool verified;
  };
  for (const Case& c : {
           Case{"http/1.0 answer", ping_answer(ok, good_body(v)), true},
           Case{"http/1.1 answer", ping_answer("HTTP/1.1 200 OK", good_body(v)), true},
           Case{"longer version with its own service", ping_answer(ok, patch), true},
           Case{"status 404", ping_answer("HTTP/1.1 404 Not Found", good_body(v)), false},
           Case{"status 2000", ping_answer("HTTP/1.1 2000 OK", good_body(v)), false},
           Case{"not http", "SSH-2.0-OpenSSH_9.2\r\n\r\n{}", false},
           Case{"no blank line", ok + "\r\n" + good_body(v).dump(), false},
           Case{"body not json", ok + "\r\n\r\n{\"ok\":true", false},
           Case{"ok as text", with("ok", "true"), false},
           Case{"version prefix without dot", with("version", v + "1"), false},
           Case{"version missing", with("version", nullptr), false},
           Case{"service of another version", with("service", settings().service_identity + "9.9"), false},
           Case{"wrong protocol tag", ping_answer(ok, no_tag), false},
           Case{"missing protocol level", ping_answer(ok, no_level), false},
       }) {
    const PingOutcome outcome = judge_ping_answer(c.text, settings());
    EXPECT_EQ(outcome.kind == PingOutcome::Kind::Verified, c.verified) << c.name;
    if (!c.verified) {
      // The same message for each rejected answer: the caller learns that the port is taken by
      // something unverified, not which rule failed.
      EXPECT_EQ(outcome.message, "Port occupé par un service non vérifié " + settings().capture_protocol +
                                     ". Aucun remplacement autorisé.")
          << c.name;
    }
  }
  EXPECT_EQ(judge_ping_answer(ping_answer(ok, good_body(v, "7-1")), settings()).lifecycle_owner, "7-1");
  json numeric_owner = good_body(v);
  // Only a text counts as an owner. The number 7 gives no owner and is not converted to "7".
  numeric_owner["lifecycleOwner"] = 7;
  EXPECT_EQ(judge_ping_answer(ping_answer(ok, numeric_owner), settings()).lifecycle_owner, std::nullopt);
  // Pins the length of the request, so an accidental change to its line endings or headers is
  // likely to show here.
  EXPECT_EQ(kPingRequest.size(), 62u);
}

// Manual time that only the waiting code moves.
class FakeTiming final : public Timing {
 public:
  // Locked because the watchdog's thread and the test's thread read and move the same time.
  std::chrono::steady_clock::time_point now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleep_for(std::chrono::nanoseconds duration) override {
    std::lock_guard lock(mutex_);
    now_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration);
  }
  // Waits a real 100 microseconds first, so that other threads can run and a stop can get in, then
  // moves the fake time by the whole timeout. The signal is read again at the end because it may
  // have closed in between.
  bool wait_for_stop(StopSignal& stop, std::chrono::nanoseconds timeout) override {
    if (stop.wait_for(100us)) return true;
    sleep_for(timeout);
    return stop.closed();
  }

 private:
  std::mutex mutex_;
  std::chrono::steady_clock::time_point now_{};
};

// A peer that answers one byte per read, each read taking 600 ms of the timing.
class DrippingSockets final : public Sockets {
 public:
  explicit DrippingSockets(Timing& timing) : timing_(timing) {}
  std::unique_ptr<Connection> connect_loopback(std::uint16_t, std::chrono::milliseconds, std::string&) override {
    struct Dripping final : Connection {
      // Counts into the sockets object, so the number of reads can still be checked after the
      // connection is gone.
      Dripping(Timing& shared_timing, std::atomic<int>& read_count) : timing(shared_timing), reads(read_count) {}
      IoResult send_all(std::string_view bytes, std::chrono::milliseconds) override {
        return {IoStatus::Done, bytes.size(), {}};
      }
      IoResult receive(char* buffer, std::size_t, std::chrono::milliseconds timeout) override {
        ++reads;
        // With 650 ms allowed, the first read takes 600 ms and yields one byte. The second is
        // offered the remaining 50 ms, uses them up and times out, which makes 650 ms in two
        // reads.
        if (timeout < 600ms) {
          timing.sleep_for(timeout);
          return {IoStatus::TimedOut, 0, {}};
        }
        timing.sleep_for(600ms);
        buffer[0] = 'H';
        return {IoStatus::Done, 1, {}};
      }
      Timing& timing;
      std::atomic<int>& reads;
    };
    return std::make_unique<Dripping>(timing_, reads);
  }
  std::atomic<int> reads{0};

 private:
  Timing& timing_;
};

// Each read on its own stays within 650 ms, so a limit applied afresh to each read would let this
// peer go on for as long as it sends bytes. The test passes only if the reads share one deadline.
TEST(BridgePing, ADrippingPeerCannotHoldThePingPastOneDeadline) {
  FakeTiming timing;
  DrippingSockets sockets(timing);
  const auto start = timing.now();
  const PingOutcome outcome = ping_bridge(sockets, timing, 1, settings());
  EXPECT_EQ(outcome.kind, PingOutcome::Kind::Rejected);
  EXPECT_LE(timing.now() - start, 650ms);
  EXPECT_EQ(sockets.reads.load(), 2);  // one byte, then the rest of the 650 ms
}

// Children and a port under the test's control: the port answers for the
// owner while the child lives.
struct FakeChild final : ChildProcess {
  // The flag is shared with the world that spawned the child. Setting it to false ends the child
  // and silences the port in one step.
  explicit FakeChild(std::shared_ptr<std::atomic<bool>> life) : alive(std::move(life)) {}
  std::uint32_t pid() const override { return 4242; }
  ChildState state(std::string&) override {
    if (throw_on_state) throw std::runtime_error("state read failed");
    return *alive ? ChildState::Running : ChildState::Exited;
  }
  bool has_input() const override { return !input_closed; }
  // Closing after the first write makes has_input false, which is how the manager can tell that
  // the stop line has already gone out.
  void write_input_and_close(std::string_view bytes) override {
    input += bytes;
    input_closed = true;
  }
  std::shared_ptr<std::atomic<bool>> alive;
  std::string input;
  bool input_closed = false;
  bool throw_on_state = false;
};

// Plays both the process launcher and the network, because the port may answer only while a
// spawned child is alive.
struct FakeWorld final : ChildProcesses, Sockets {
  explicit FakeWorld(Timing& clock) : timing(clock) {}

  std::unique_ptr<ChildProcess> spawn(const ChildCommand& command, std::string& error) override {
    std::lock_guard lock(mutex);
    // Recorded before the attempt can throw or be refused, so failed restarts appear in the list
    // as well.
    spawn_times.push_back(timing.now());
    last_command = command;
    if (spawn_throws) throw std::runtime_error("spawn blew up");
    // The list already includes this attempt. With one success allowed, the first call compares 1
    // with 1 and goes through; the second compares 2 with 1 and is refused.
    if (spawn_times.size() > spawn_successes) {
      error = "spawn refused (os error 11)";
      return nullptr;
    }
    alive = std::make_shared<std::atomic<bool>>(true);
    auto child = std::make_unique<FakeChild>(alive);
    child->throw_on_state = child_state_throws;
    // A borrowed pointer: the manager owns the child, so the entry is valid only until the manager
    // releases it.
    children.push_back(child.get());
    return child;
  }

  std::unique_ptr<Connection> connect_loopback(std::uint16_t, std::chrono::milliseconds, std::string& error) override {
    std::string answer;
    {
      std::lock_guard lock(mutex);
      if (!alive || !*alive) {
        error = "refused";
        return nullptr;
      }
      // Composed under the lock and then handed over by value, so the connection needs nothing
      // from the world afterwards.
      answer = ping_answer("HTTP/1.0 200 OK", good_body(settings().version, owner));
    }
    struct Answering final : Connection {
      explicit Answering(std::string answer) : text(std::move(answer)) {}
      IoResult send_all(std::string_view bytes, std::chrono::milliseconds) override {
        return {IoStatus::Done, bytes.size(), {}};
      }
      // Hands out at most the caller's capacity per call and then reports that the peer closed,
      // which marks the end of the body.
      IoResult receive(char* buffer, std::size_t capacity, std::chrono::milliseconds) override {
        if (text.empty()) return {IoStatus::PeerClosed, 0, {}};
        const std::size_t n = std::min(capacity, text.size());
        text.copy(buffer, n);
        text.erase(0, n);
        return {IoStatus::Done, n, {}};
      }
      std::string text;
    };
    return std::make_unique<Answering>(answer);
  }

  // Returns a copy made under the lock, because the watchdog may append while the test is still
  // reading.
  std::vector<std::chrono::steady_clock::time_point> spawned() {
    std::lock_guard lock(mutex);
    return spawn_times;
  }

  Timing& timing;
  std::mutex mutex;
  std::vector<std::chrono::steady_clock::time_point> spawn_times;
  std::size_t spawn_successes = 1;
  bool spawn_throws = false;
  bool child_state_throws = false;
  std::shared_ptr<std::atomic<bool>> alive;
  std::vector<FakeChild*> children;
  std::string owner;
  ChildCommand last_command;
};

struct FakeBridge {
  FakeBridge() {
    // Both names of the node program are written, so the bundle is complete on whichever platform
    // the test runs.
    for (const char* name : {"node", "node.exe", "server.js", "package.json"})
      folder.write(std::string("bridge/") + name);
    manager = std::make_shared<BridgeManager>(folder / "bridge", folder / "logs/bridge-runtime.log", 1, settings(),
                                              BridgeIo{timing, world, world});
    // The token exists only once the manager has been built. Without this step the answers would
    // carry an empty owner and the manager would not take the service for its own.
    world->owner = manager->owner_token();
  }
  testing_support::TempFolder folder;
  std::shared_ptr<FakeTiming> timing = std::make_shared<FakeTiming>();
  // Declared after the timing because it keeps a reference to it.
  std::shared_ptr<FakeWorld> world = std::make_shared<FakeWorld>(*timing);
  std::shared_ptr<BridgeManager> manager;
};

TEST(BridgeWatchdog, RestartsAfterTheSecondMissWithBackOff) {
  FakeBridge bridge;
  ASSERT_EQ(bridge.manager->activate(), std::nullopt);
  const ChildCommand& command = bridge.world->last_command;
  // The script name is relative, so it depends on the working folder checked next. The owner token
  // travels in the environment and not among the arguments.
  EXPECT_EQ(command.arguments, std::vector<std::string>{"server.js"});
  EXPECT_EQ(command.working_folder, bridge.folder / "bridge");
  EXPECT_EQ(
      command.added_environment,
      (std::vector<std::pair<std::string, std::string>>{{"VEXMORA_BRIDGE_OWNER", bridge.manager->owner_token()}}));

  *bridge.world->alive = false;  // killed from outside
  ASSERT_TRUE(eventually([&] { return bridge.world->spawned().size() >= 9; }));
  EXPECT_EQ(bridge.manager->deactivate(false, 0), std::nullopt);

  // Nine spawns make eight gaps. The first, from activation to the first restart, is left out
  // because it depends on when the child was marked dead; seven remain.
  const auto times = bridge.world->spawned();
  std::vector<long> gaps;
  for (std::size_t i = 2; i < 9; ++i)
    gaps.push_back(std::chrono::duration_cast<std::chrono::seconds>(times[i] - times[i - 1]).count());
  // Back-off of 3, 6, 12, 24, 48, then 60 s; after each failed restart the next
  // unanswered check is tolerated again, so the first gap is 6 s rather than 3.
  EXPECT_EQ(gaps, (std::vector<long>{6, 6, 12, 24, 48, 60, 60}));
  // The refused restarts are not counted as starts, so only the activation remains.
  EXPECT_EQ(bridge.manager->process_starts(), 1u);
  EXPECT_GE(bridge.manager->watchdog_checks(), 2u);
  EXPECT_EQ(bridge.manager->last_error(), "");
}

TEST(BridgeStop, ThePipeGetsOneStopLineAndAnIgnoringChildIsKeptAfterSixSeconds) {
  FakeBridge bridge;
  ASSERT_EQ(bridge.manager->activate(), std::nullopt);
  FakeChild& child = *bridge.world->children.at(0);
  const auto before = bridge.timing->now();
  const std::string unconfirmed =
      "Arrêt du Bridge possédé non confirmé ; surveillance désactivée. Consulter le diagnostic.";
  EXPECT_EQ(bridge.manager->deactivate(false, 0), unconfirmed);
  // The time is the fake clock's, so the six seconds pass almost at once. The upper bound leaves
  // 100 ms for the last polling step.
  EXPECT_GE(bridge.timing->now() - before, 6s);
  EXPECT_LT(bridge.timing->now() - before, 6s + 100ms);
  EXPECT_EQ(child.input, "VEXMORA_SHUTDOWN " + bridge.manager->owner_token() + "\n");
  EXPECT_EQ(bridge.manager->last_error(), unconfirmed);

  const json status = json::parse(bridge.manager->status_json());
  // The child that ignored the line is still held: its pid stays visible and it still counts as
  // managed, although the bridge is disabled and no longer watched.
  EXPECT_EQ(status["pid"], 4242);
  EXPECT_TRUE(status["managedByVexMora"]);
  EXPECT_FALSE(status["enabled"]);
  EXPECT_FALSE(status["watchdogActive"]);

  // A later stop waits again but cannot send the line twice; once gone, it is released.
  EXPECT_EQ(bridge.manager->stop_owned(), unconfirmed);
  EXPECT_EQ(child.input, "VEXMORA_SHUTDOWN " + bridge.manager->owner_token() + "\n");
  *bridge.world->alive = false;
  // Stopping again is how a kept child is let go: once it has exited, the same call succeeds and
  // the pid becomes null.
  EXPECT_EQ(bridge.manager->stop_owned(), std::nullopt);
  EXPECT_EQ(json::parse(bridge.manager->status_json())["pid"], nullptr);
}

// An exception that leaves an operation while it holds a lock marks that lock as broken. Later
// operations that need it return a fixed error text, while the status report still answers with
// neutral values.
TEST(BridgeLocks, AThrowingHolderBreaksTheLockForLaterOperations) {
  const std::string poisoned(kPoisonedLock);
  {
    FakeBridge bridge;
    bridge.world->spawn_throws = true;
    // The exception itself reaches the first caller; only the operations after it get the error
    // text.
    EXPECT_THROW(bridge.manager->activate(), std::runtime_error);
    EXPECT_EQ(bridge.manager->ensure_started(bridge.manager->generation()), poisoned);
    EXPECT_EQ(bridge.manager->deactivate(false, 0), poisoned);
    EXPECT_FALSE(json::parse(bridge.manager->status_json())["starting"]);
  }
  {
    FakeBridge bridge;
    // Here the spawn succeeds and the failure comes later, when the child's state is read. A child
    // therefore exists, yet the status below shows no pid and nothing managed.
    bridge.world->child_state_throws = true;
    EXPECT_THROW(bridge.manager->activate(), std::runtime_error);
    EXPECT_FALSE(bridge.manager->child_running());
    EXPECT_EQ(bridge.manager->stop_owned(), poisoned);
    const json status = json::parse(bridge.manager->status_json());
    EXPECT_FALSE(status["managedByVexMora"]);
    EXPECT_EQ(status["pid"], nullptr);
    EXPECT_FALSE(status["watchdogActive"]);
    EXPECT_EQ(status["error"], "");
  }
}

TEST(BridgeManagerRules, RefusalsChangeNothing) {
  FakeBridge bridge;
  // No activation has happened yet, so there is no authorisation that a generation number could
  // match.
  EXPECT_EQ(bridge.manager->ensure_started(0), "Bridge historique non autorisé pour cette session");
  EXPECT_EQ(bridge.manager->capture_permission(),
            "Capture interdite : Bridge historique non activé ou non possédé par cette instance");
  // A refused permission is not counted; the granted one further down brings the count to one.
  EXPECT_EQ(bridge.manager->capture_requests(), 0u);
  ASSERT_EQ(bridge.manager->activate(), std::nullopt);
  const auto generation = bridge.manager->generation();
  // A second activation is refused and keeps the generation, so work started under the first one
  // stays valid.
  EXPECT_EQ(bridge.manager->activate(), "Bridge historique déjà autorisé : utiliser Relancer");
  EXPECT_EQ(bridge.manager->generation(), generation);
  EXPECT_EQ(bridge.manager->capture_permission(), std::nullopt);
  EXPECT_EQ(bridge.manager->capture_requests(), 1u);
  // With true, the call acts only if the generation is the current one. One less belongs to an
  // earlier activation, so it reports success and the bridge stays enabled. The calls with false
  // pass 0 and take effect regardless.
  EXPECT_EQ(bridge.manager->deactivate(true, generation - 1), std::nullopt);  // stale: nothing happens
  EXPECT_TRUE(bridge.manager->enabled());
  *bridge.world->alive = false;
  EXPECT_EQ(bridge.manager->deactivate(false, 0), std::nullopt);
  // The generation that was valid before no longer authorises a start once the bridge has been
  // switched off.
  EXPECT_EQ(bridge.manager->ensure_started(generation), "Bridge historique non autorisé pour cette session");
}

TEST(BridgeManagerRules, AMissingBundleFileIsNamedAndNothingIsSpawned) {
  // A new bridge folder is built in each round, so exactly one file is missing at a time.
  for (const std::string& missing : {std::string("server.js"), std::string("package.json"), bridge_node_name()}) {
    FakeBridge bridge;
    std::filesystem::remove(bridge.folder / "bridge" / missing);
    EXPECT_EQ(bridge.manager->activate(), "Bundle Windows incomplet : " + missing);
    EXPECT_TRUE(bridge.world->spawned().empty());
    EXPECT_FALSE(bridge.manager->enabled());
    // The status flag does not depend on package.json: without it the bundle still reads as
    // bundled, while activation refuses it.
    EXPECT_EQ(json::parse(bridge.manager->status_json())["bundled"], missing == "package.json");
  }
}

// With the stand-in bridge, on real processes and sockets.

TEST(BridgeWithStandIn, OwnedLifeCycle) {
  StandIn stand_in;
  auto manager = stand_in.manager();
  ASSERT_EQ(manager->activate(), std::nullopt) << stand_in.log();
  const json status = json::parse(manager->status_json());
  EXPECT_TRUE(status["ready"]);
  EXPECT_FALSE(status["external"]);
  EXPECT_TRUE(status["enabled"]);
  EXPECT_TRUE(status["watchdogActive"]);
  EXPECT_TRUE(status["managedByVexMora"]);
  EXPECT_TRUE(status["ownedReady"]);
  EXPECT_EQ(status["processStarts"], 1);
  EXPECT_EQ(status["error"], "");
  ASSERT_TRUE(status["pid"].is_number());
  // Kept now because the manager forgets the pid after the stop, and the test still has to look
  // for the process.
  const auto pid = status["pid"].get<std::uint32_t>();
  std::vector<std::string> keys;
  // Parsed a second time as ordered JSON, because the plain type sorts its keys and would hide the
  // order in which the fields are written.
  const auto ordered = nlohmann::ordered_json::parse(manager->status_json());
  for (const auto& item : ordered.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"bundled", "ready", "external", "enabled", "watchdogActive", "starting",
                                            "managedByVexMora", "ownedReady", "pid", "processStarts", "watchdogChecks",
                                            "captureRequests", "error", "logPath"}));

  EXPECT_EQ(manager->deactivate(false, 0), std::nullopt);
  // The log line comes from the child itself, so the stop line with this manager's token really
  // arrived and the process was not simply ended.
  EXPECT_NE(stand_in.log().find("STOP " + manager->owner_token() + "\n"), std::string::npos) << stand_in.log();
  EXPECT_FALSE(testing_support::process_exists(pid));
  EXPECT_FALSE(json::parse(manager->status_json())["ready"]);
}

TEST(BridgeWithStandIn, AnotherOwnersServiceIsLeftAlone) {
  // Covers a service that names no owner and one that names a different owner; both count as
  // someone else's.
  for (const char* owner : {"none", "other"}) {
    StandIn stand_in(std::string(R"({"owner":")") + owner + "\"}");
    stand_in.start_external("someone-else");
    auto manager = stand_in.manager();
    EXPECT_EQ(manager->activate(),
              "Bridge externe préexistant : non contrôlé par cette instance. Aucun arrêt ni remplacement.");
    EXPECT_EQ(manager->process_starts(), 0u);
    const json status = json::parse(manager->status_json());
    EXPECT_FALSE(status["enabled"]);
    // The service is healthy, so it is ready, but it is not owned, and that alone prevents its
    // use.
    EXPECT_TRUE(status["ready"]);
    EXPECT_TRUE(status["external"]);
    EXPECT_FALSE(status["ownedReady"]);
    EXPECT_EQ(stand_in.log().find("STOP"), std::string::npos);
  }
}

TEST(BridgeWithStandIn, AnUnverifiedServiceIsReportedWithItsReason) {
  struct Case {
    const char* scenario;
    PingOutcome::Kind kind;
  };
  for (const Case& c : {Case{R"({"ping":"404"})", PingOutcome::Kind::Rejected},
                        Case{R"({"ping":"wrong-tag"})", PingOutcome::Kind::Rejected},
                        Case{R"({"ping":"oversize"})", PingOutcome::Kind::Rejected},
                        Case{R"({"ping":"hold"})", PingOutcome::Kind::Rejected},
                        Case{R"({"ping":"drip","dripMs":200})", PingOutcome::Kind::Rejected},
                        Case{R"({"ping":"patch-version"})", PingOutcome::Kind::Verified}}) {
    StandIn stand_in(c.scenario);
    stand_in.start_external();
    auto manager = stand_in.manager();
    EXPECT_EQ(manager->ping().kind, c.kind) << c.scenario;
    const json status = json::parse(manager->status_json());
    // External even for the verified row, since this manager did not start the service. Verified
    // or not, the port is occupied.
    EXPECT_TRUE(status["external"]) << c.scenario;
    if (c.kind == PingOutcome::Kind::Rejected) {
      EXPECT_FALSE(status["ready"]) << c.scenario;
      EXPECT_EQ(status["error"], "Port occupé par un service non vérifié " + settings().capture_protocol +
                                     ". Aucun remplacement autorisé.")
          << c.scenario;
    }
  }
}

TEST(BridgeWithStandIn, DeactivationDuringAStartEndsItAndStopsItsChild) {
  // A child that does not open its port keeps the activation waiting, which gives the test time to
  // step in.
  StandIn stand_in(R"({"listen":false})");
  auto manager = stand_in.manager();
  // The async policy is needed: a deferred task would not run until get() is called, and the wait
  // below would time out.
  auto activation = std::async(std::launch::async, [&] { return manager->activate(); });
  // Waits until a child really exists, because an earlier deactivation would find nothing to stop.
  ASSERT_TRUE(eventually([&] { return manager->process_starts() == 1 && manager->child_running(); }));
  EXPECT_EQ(manager->deactivate(false, 0), std::nullopt);
  EXPECT_EQ(activation.get(), "Bridge non prêt ou activation annulée. Consulter bridge-runtime.log");
  EXPECT_TRUE(stand_in.log_contains("STOP " + manager->owner_token()));
  EXPECT_FALSE(manager->enabled());
}

TEST(BridgeWithStandIn, AChildIgnoringTheStopLineIsNeverKilled) {
  StandIn stand_in(R"({"ignoreStop":true})");
  auto timing = std::make_shared<testing_support::ScaledTiming>();
  auto manager = stand_in.manager(timing);
  ASSERT_EQ(manager->activate(), std::nullopt) << stand_in.log();
  const auto pid = json::parse(manager->status_json())["pid"].get<std::uint32_t>();
  // Raised only after activation, so that the real process is given ordinary time to start and
  // only the wait for the stop is shortened.
  timing->set_scale(100);
  EXPECT_EQ(manager->deactivate(false, 0),
            "Arrêt du Bridge possédé non confirmé ; surveillance désactivée. Consulter le diagnostic.");
  EXPECT_TRUE(stand_in.log_contains("STOP-IGNORED " + manager->owner_token()));
  EXPECT_TRUE(testing_support::process_exists(pid));
  // The manager keeps hold of the child it could not stop, so a later stop can still confirm its
  // end.
  EXPECT_TRUE(manager->child_running());
  ::kill(static_cast<pid_t>(pid), SIGKILL);  // the test's own clean-up
  // Repeated because the end of a killed process is not visible at once; the call succeeds when
  // the manager finds the child gone.
  EXPECT_TRUE(eventually([&] { return manager->stop_owned() == std::nullopt; }));
}

TEST(BridgeWithStandIn, AChildThatDiesEarlyIsNotReady) {
  StandIn stand_in(R"({"listen":false,"dieAfterMs":200})");
  auto manager = stand_in.manager();
  // The same message as for a cancelled activation: the caller is told that the bridge is not
  // ready and is sent to the log for the cause.
  EXPECT_EQ(manager->activate(), "Bridge non prêt ou activation annulée. Consulter bridge-runtime.log");
  // The child that died is not replaced during the activation, and the failed attempt leaves the
  // bridge disabled.
  EXPECT_EQ(manager->process_starts(), 1u);
  EXPECT_FALSE(manager->enabled());
}

}  // namespace
}  // namespace quarnel
