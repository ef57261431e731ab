#include "core/bridge/bridge_commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <future>

#include "core/app/host.h"
#include "core/app/state_registry.h"
#include "core/bridge/loopback_http.h"
#include "support/bridge_fixtures.h"
#include "support/host_fakes.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::StandIn;

const std::string kRefusedCapture =
    "Capture interdite : Bridge historique non activé ou non possédé par cette instance";

// Moves on by one character after each match, so overlapping matches count: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// An owned stand-in, activated.
struct OwnedStandIn {
  OwnedStandIn() : manager(stand_in.manager()) { activated = manager->activate(); }
  ~OwnedStandIn() { manager->deactivate(false, 0); }
  StandIn stand_in;
  std::shared_ptr<BridgeManager> manager;
  BridgeResult activated;
};

TEST(BridgeCommands, RoutesAndActionsOutsideTheTableSendNothing) {
  StandIn stand_in;
  stand_in.start_external();
  auto manager = stand_in.manager();
  const Answer route = bridge_read(*manager, "status");
  EXPECT_FALSE(route.ok);
  EXPECT_EQ(route.text, "Route LIVE non autorisée");
  const Answer action = bridge_capture(*manager, "stop");
  EXPECT_FALSE(action.ok);
  EXPECT_EQ(action.text, "Action de capture non autorisée");
  // The log holds no request at all, so both names were refused before any contact, even a ping.
  EXPECT_EQ(stand_in.log().find("REQUEST"), std::string::npos);

  // "ping" needs no authorisation, even from a service this instance does not own.
  const Answer ping = bridge_read(*manager, "ping");
  ASSERT_TRUE(ping.ok) << ping.text;
  EXPECT_TRUE(json::parse(ping.text)["data"]["ok"]);
}

TEST(BridgeCommands, NowPlayingOfAServiceNotOwnedIsRefusedWithoutItsGet) {
  StandIn stand_in;
  stand_in.start_external("another-instance");
  auto manager = stand_in.manager();
  // The activation has to fail, because the running service belongs to another owner. It does not
  // stop the service, so the refusals below concern a peer that is up and reachable.
  EXPECT_FALSE(manager->activate() == std::nullopt);
  const Answer answer = bridge_read(*manager, "now-playing");
  EXPECT_EQ(answer.text, kRefusedCapture);
  EXPECT_EQ(bridge_capture(*manager, "pause").text, kRefusedCapture);
  EXPECT_EQ(stand_in.log().find("now-playing"), std::string::npos);
  EXPECT_EQ(stand_in.log().find("/api/capture/pause"), std::string::npos);
  // The counter covers permitted requests only; the two refused ones leave it at zero.
  EXPECT_EQ(manager->capture_requests(), 0u);
}

TEST(BridgeCommands, NowPlayingBodiesAreBoundedHoweverTheyAreFramed) {
  OwnedStandIn owned;
  ASSERT_EQ(owned.activated, std::nullopt) << owned.stand_in.log();
  // This prefix marks failures before a complete response head has arrived. A body that is cut
  // short is reported without it.
  const std::string unavailable =
      "Bridge Rekordbox indisponible sur 127.0.0.1:" + std::to_string(owned.stand_in.port()) + " : ";
  struct Case {
    const char* scenario;
    bool ok;
    std::string error;
  };
  for (const Case& c : {
           // The limit is 65,536 bytes, and each framing is tried at the limit and one byte above.
           // With a declared length the refusal has its own wording; without one, the excess shows
           // only while reading.
           Case{"framing=close&nowPlayingBytes=65536", true, ""},
           Case{"framing=close&nowPlayingBytes=65537", false, "Réponse Bridge trop longue"},
           Case{"framing=length&nowPlayingBytes=65536", true, ""},
           Case{"framing=length&nowPlayingBytes=65537", false, "Réponse Bridge anormalement longue"},
           Case{"framing=chunked&nowPlayingBytes=65536", true, ""},
           Case{"framing=chunked&nowPlayingBytes=65537", false, "Réponse Bridge trop longue"},
           Case{"framing=length&nowPlayingBytes=0&lieLength=10", false, "connection closed before the body ended"},
           Case{"framing=length&lieLength=0&nowPlaying=deep", false,
                "Le Bridge n'a pas renvoyé de JSON valide : recursion limit exceeded at line 1 column 129"},
           Case{"nowPlaying=text", false,
                "Le Bridge n'a pas renvoyé de JSON valide : syntax error while parsing value - invalid literal; "
                "last read: 'd' at line 1 column 1"},
           Case{"nowPlaying=garbage", false, unavailable + "invalid HTTP status line"},
           Case{"nowPlaying=no-blank", false, unavailable + "connection closed before the response head ended"},
           Case{"nowPlaying=hold", false, unavailable + "operation timed out"},
       }) {
    owned.stand_in.set(c.scenario);
    const Answer answer = bridge_read(*owned.manager, "now-playing");
    // Cut to 200 characters because a body can be 64 KiB long.
    EXPECT_EQ(answer.ok, c.ok) << c.scenario << ": " << answer.text.substr(0, 200);
    if (c.ok) {
      const json body = json::parse(answer.text);
      EXPECT_TRUE(body["ok"]);
      EXPECT_EQ(body["data"]["decks"].size(), 2u);
    } else {
      // Compares only the beginning, as long as the expected text, so that details appended by the
      // system or the JSON library do not matter.
      EXPECT_EQ(answer.text.substr(0, c.error.size()), c.error) << c.scenario;
    }
  }
  // One for each of the twelve cases: a request counts once it is permitted, whether or not its
  // answer is usable.
  EXPECT_EQ(owned.manager->capture_requests(), 12u);
}

TEST(BridgeCommands, StatusAndCaptureAnswers) {
  OwnedStandIn owned;
  ASSERT_EQ(owned.activated, std::nullopt) << owned.stand_in.log();
  owned.stand_in.set("captureStatus=503");
  EXPECT_EQ(bridge_read(*owned.manager, "capture-status").text,
            "Bridge Rekordbox : erreur HTTP 503 Service Unavailable");

  struct Case {
    const char* scenario;
    const char* action;
    bool ok;
    const char* text;
  };
  // The reason is printed as JSON, which is why the text keeps its quotation marks and a missing
  // reason reads null. The successful cases have no expected text, since their body is parsed
  // instead.
  for (const Case& c : {Case{"capture=ok", "pause", true, nullptr}, Case{"capture=ok", "resume", true, nullptr},
                        Case{"capture=refused", "pause", false, "Capture non confirmée : \"capture busy\""},
                        Case{"capture=conflict", "resume", false, "Capture non confirmée : null"}}) {
    owned.stand_in.set(c.scenario);
    const Answer answer = bridge_capture(*owned.manager, c.action);
    EXPECT_EQ(answer.ok, c.ok) << c.scenario << " " << answer.text;
    if (c.ok) {
      EXPECT_EQ(json::parse(answer.text)["data"]["captureSafety"]["paused"], std::string(c.action) == "pause");
    } else {
      EXPECT_EQ(answer.text, c.text);
    }
  }
  // Four cases and four POSTs, so a refused capture is not sent a second time.
  EXPECT_EQ(count(owned.stand_in.log(), "REQUEST POST /api/capture/"), 4u);
}

TEST(BridgeCommands, LifecycleComesOnlyFromTheMainWindowAndAStartIsConfirmed) {
  StandIn stand_in;
  auto manager = stand_in.manager();
  const std::string refused = "Activation explicite requise depuis la fenêtre principale";
  // The first flag asks for on or off and the second confirms it. Here the window is right but a
  // start lacks its confirmation; the next two calls come from other windows, and there even a
  // confirmed start is refused.
  EXPECT_EQ(bridge_lifecycle(*manager, true, false, "main").text, refused);
  EXPECT_EQ(bridge_lifecycle(*manager, false, false, "live-float").text, refused);
  EXPECT_EQ(bridge_lifecycle(*manager, true, true, "live-coach").text, refused);
  EXPECT_EQ(manager->process_starts(), 0u);

  // Switching off needs no confirmation and succeeds even though nothing was running.
  const Answer withdrawn = bridge_lifecycle(*manager, false, false, "main");
  ASSERT_TRUE(withdrawn.ok) << withdrawn.text;
  EXPECT_FALSE(json::parse(withdrawn.text)["enabled"]);
  EXPECT_EQ(bridge_ensure(*manager).text, "Bridge historique non autorisé pour cette session");
}

// The port answers the connection and never says a word.
TEST(BridgeCommands, AHeldOpenPeerDelaysNoOtherCommand) {
  StandIn stand_in(R"({"ping":"hold"})");
  stand_in.start_external();
  testing::FakePorts fakes;
  testing_support::TempFolder folder;
  auto host = Host::create(fakes.ports(), {folder / "app", folder / "local", folder / "logs", folder / "res"});
  EXPECT_EQ(host->services().states.get<BridgeService>().manager->port(), stand_in.port());

  std::promise<Answer> status;
  ASSERT_TRUE(host->dispatcher().invoke({"native_bridge_bundle_status", "main", "{}"},
                                        [&](Answer answer) { status.set_value(std::move(answer)); }));
  Answer other;
  bool answered = false;
  // The callback writes to plain locals without a lock, which holds only because it runs before
  // invoke returns.
  ASSERT_TRUE(
      host->dispatcher().invoke({"native_open_listening_link", "live-float", R"({"url":"x"})"}, [&](Answer answer) {
        other = std::move(answer);
        answered = true;
      }));
  EXPECT_TRUE(answered);  // a synchronous command, answered while the ping waits
  EXPECT_EQ(other.text, "INVALID_LISTENING_LINK");
  auto pending = status.get_future();
  // A wait of zero only looks at the state: the status command is still pending after the other
  // one was answered.
  EXPECT_EQ(pending.wait_for(0ms), std::future_status::timeout);
  ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
  const json body = json::parse(pending.get().text);
  // A peer that accepts but stays silent is not ready, yet it occupies the port and so counts as
  // external.
  EXPECT_FALSE(body["ready"]);
  EXPECT_TRUE(body["external"]);
}

TEST(LoopbackHttp, ReasonPhrasesAreTheStandardOnes) {
  EXPECT_EQ(reason_phrase(404), "Not Found");
  EXPECT_EQ(reason_phrase(503), "Service Unavailable");
  EXPECT_EQ(reason_phrase(409), "Conflict");
}

}  // namespace
}  // namespace quarnel
