/*
 * Builds a whole Host on fake ports and drives it through the entry points a window system would
 * use: commands sent to the dispatcher, window events and the exit call. What the host does in
 * return is read from the fakes as lists of window calls and sent events. Each taken() hands over
 * what has gathered since the last one, so a test that skips it carries entries into its next
 * check. Time comes from the fake clock, which makes the close delays exact to the nanosecond.
 */
#include "core/app/host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "core/app/close_guard.h"
#include "core/app/state_registry.h"
#include "core/bridge/bridge_manager.h"
#include "core/exports/export_receipts.h"
#include "core/music_folders/music_scans.h"
#include "core/updates/pending_update.h"
#include "core/windows/roadmap_content.h"
#include "support/host_fakes.h"
#include "support/time_scale.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;
using testing::SentEvent;

// Event name, payload as JSON text and the window it is sent to; compared whole in the tests
// below.
const SentEvent close_requested{"vexmora-close-requested", "null", "main"};

// The fakes are declared before the host because it is created from their ports and must be
// destroyed first.
class HostTest : public ::testing::Test {
 protected:
  HostTest() : host(Host::create(fakes.ports(), testing::test_folders())) {}

  // Sends a command without arguments from "main" and waits for its answer. The callback shares
  // ownership of the promise, so an answer that comes after this function has returned still finds
  // it alive.
  Answer call(const std::string& name) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    EXPECT_TRUE(host->dispatcher().invoke({name, "main", "{}", false},
                                          [promise](Answer answer) { promise->set_value(std::move(answer)); }));
    EXPECT_EQ(future.wait_for(testing::scaled(60s)), std::future_status::ready);
    return future.get();
  }

  // True when the close request of "main" was let through.
  bool close_main() { return !host->on_window_event({"main", WindowEventKind::CloseRequested}); }

  testing::FakePorts fakes;
  std::unique_ptr<Host> host;
};

TEST_F(HostTest, EveryStateObjectIsReachableAndTheBridgeIsSetUp) {
  // find gives null for a type that is not registered, whereas get ends the process, so find is
  // used for the checks that may fail.
  StateRegistry& states = host->services().states;
  EXPECT_NE(states.find<ExportReceipts>(), nullptr);
  EXPECT_NE(states.find<MusicScans>(), nullptr);
  EXPECT_NE(states.find<PendingUpdate>(), nullptr);
  EXPECT_NE(states.find<ExtraScans>(), nullptr);
  EXPECT_NE(states.find<RoadmapContent>(), nullptr);
  EXPECT_NE(states.find<CloseGuard>(), nullptr);
  const auto& bridge = *states.get<BridgeService>().manager;
  EXPECT_EQ(bridge.bridge_folder(), "/tmp/quarnel-test/res/bridge-runtime");
  EXPECT_EQ(bridge.log_path(), "/tmp/quarnel-test/app/bridge-runtime.log");
  EXPECT_EQ(bridge.port(), 47831);
  EXPECT_FALSE(bridge.enabled());
  EXPECT_EQ(bridge.generation(), 0u);
}

TEST(HostSetUp, UnresolvableBridgeFoldersAreFatal) {
  testing::FakePorts fakes;
  struct Case {
    HostFolders folders;
    const char* text;
  };
  // The first case leaves the fourth folder empty, the second the first one; each must name its
  // own missing path.
  for (const Case& c : {Case{{"/a", "/l", "/logs", ""}, "Bridge resource path"},
                        Case{{"", "/l", "/logs", "/res"}, "Bridge log path"}}) {
    // A plain try instead of EXPECT_THROW, because the text of the exception is checked as well.
    try {
      Host::create(fakes.ports(), c.folders);
      ADD_FAILURE() << "no failure for " << c.text;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.text);
    }
  }
}

TEST(StateRegistryDeath, AskingForAnUnregisteredTypeIsFatal) {
  StateRegistry states;
  // The statement runs in a child process, which has to die with this text on its error output.
  EXPECT_DEATH(states.get<RoadmapContent>(), "state object not registered");
}

TEST_F(HostTest, ExitDeactivatesTheBridgeAndWritesNothingWithoutAChild) {
  auto& bridge = *host->services().states.get<BridgeService>().manager;
  // The current generation is 0, so a request made for generation 7 is ignored.
  EXPECT_EQ(bridge.deactivate(true, 7), std::nullopt);  // a stale generation changes nothing
  EXPECT_EQ(bridge.generation(), 0u);
  EXPECT_EQ(host->on_exit(), std::nullopt);
  EXPECT_FALSE(bridge.enabled());
  // Leaving counts as a deactivation and moves the generation from 0 to 1, although the bridge was
  // never enabled.
  EXPECT_EQ(bridge.generation(), 1u);
  EXPECT_EQ(bridge.last_error(), "");
  EXPECT_FALSE(std::filesystem::exists(bridge.log_path()));
}

TEST_F(HostTest, CloseGuardTimeline) {
  // A silent page: refused, refused again at exactly 4 s (restarting the delay), let through just after 4 s.
  EXPECT_FALSE(close_main());
  EXPECT_EQ(fakes.events.taken(), std::vector<SentEvent>{close_requested});
  // Exactly 4 s is still too early; the delay must be exceeded.
  fakes.clock.advance(4s);
  EXPECT_FALSE(close_main());
  // 7 s after the first request but 3 s after the second. The refusal shows that the second
  // request restarted the delay.
  fakes.clock.advance(3s);
  EXPECT_FALSE(close_main());
  // One nanosecond past the delay, counted from the latest refusal.
  fakes.clock.advance(4s + 1ns);
  EXPECT_TRUE(close_main());
  // The two later refusals were announced, the pass was not.
  EXPECT_EQ(fakes.events.taken(), (std::vector<SentEvent>{close_requested, close_requested}));
}

TEST_F(HostTest, PromptShownOrCancelledKeepsRefusing) {
  EXPECT_FALSE(close_main());
  EXPECT_EQ(call("native_close_prompt_shown").text, "null");
  // Longer than the 4 s that would let a silent page's window close, so the refusal comes from the
  // prompt being shown.
  fakes.clock.advance(10s);
  EXPECT_FALSE(close_main());  // the page is asking the user
  EXPECT_EQ(call("native_close_cancelled").text, "null");
  // Cancelling clears the pending request, so these 10 s count for nothing and the next request is
  // treated as a first one.
  fakes.clock.advance(10s);
  EXPECT_FALSE(close_main());  // nothing pending: a fresh refusal
  EXPECT_EQ(fakes.events.taken(), (std::vector<SentEvent>{close_requested, close_requested, close_requested}));
}

TEST_F(HostTest, ConfirmCloseClosesMainAndLetsItsCloseThrough) {
  Answer answer = call("native_confirm_close");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, "null");
  EXPECT_EQ(fakes.windows.taken(), std::vector<std::string>{"close main"});
  // The command's own close comes back as a close request; the confirmation lets it pass, with no
  // event to the page.
  EXPECT_TRUE(close_main());
  EXPECT_TRUE(fakes.events.taken().empty());
  EXPECT_FALSE(host->on_window_event({"main", WindowEventKind::Destroyed}));
  // The application ends when the main window is destroyed, not when its close is requested.
  EXPECT_EQ(fakes.windows.taken(), std::vector<std::string>{"exit 0"});
}

TEST_F(HostTest, ConfirmCloseFailures) {
  // The fake refuses this one operation, and its text reaches the caller unchanged.
  fakes.windows.refused_operation = "close";
  fakes.windows.failure = "window not closable";
  Answer refused = call("native_confirm_close");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "window not closable");

  // With no window open, the command fails before any close could be refused and gives its own
  // text.
  fakes.windows.open.clear();
  Answer missing = call("native_confirm_close");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, "Fenêtre principale absente");
  EXPECT_TRUE(close_main());  // confirmation stays set
}

TEST_F(HostTest, WindowEventRules) {
  // One row per window and event: whether the event is cancelled, then the window calls and events
  // it must cause. Closing live-service hides it and takes it off the taskbar instead, while a
  // destroyed live-coach is reported to live-service. The rows with empty lists pin down that
  // nothing else happens.
  struct Case {
    const char* label;
    WindowEventKind kind;
    bool cancelled;
    std::vector<std::string> window_calls;
    std::vector<SentEvent> events;
  };
  const std::vector<Case> cases = {
      {"live-service",
       WindowEventKind::CloseRequested,
       true,
       {"hide live-service", "skip_taskbar live-service on"},
       {}},
      {"live-coach",
       WindowEventKind::Destroyed,
       false,
       {},
       {{"vexmora-live-coach-visibility", "false", "live-service"}}},
      {"live-coach", WindowEventKind::CloseRequested, false, {}, {}},
      {"live-float", WindowEventKind::CloseRequested, false, {}, {}},
      {"roadmap", WindowEventKind::CloseRequested, false, {}, {}},
      {"roadmap", WindowEventKind::Destroyed, false, {}, {}},
      {"main", WindowEventKind::FocusChanged, false, {}, {}},
      {"live-service", WindowEventKind::Destroyed, false, {}, {}},
  };
  // All rows share one host, so the order matters if a rule ever starts to keep state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(host->on_window_event({c.label, c.kind}), c.cancelled);
    EXPECT_EQ(fakes.windows.taken(), c.window_calls);
    EXPECT_EQ(fakes.events.taken(), c.events);
  }
}

}  // namespace
}  // namespace quarnel
