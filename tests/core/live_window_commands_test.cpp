/*
 * Runs the live window commands and window events against a Host built on fake ports, then
 * compares the returned text, the window operations the fake recorded and the files left in the
 * app data folder. Each test gets its own host, fakes and temporary folder. Reading a record with
 * taken() also empties it, so a test calls it before a step it wants to look at alone. The fake's
 * set of open windows is edited directly to act out windows that have closed.
 */
#include "core/windows/live_window_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/windows/companion_files.h"
#include "support/host_fakes.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing::SentEvent;
using Calls = std::vector<std::string>;

class LiveWindowsTest : public ::testing::Test {
 protected:
  LiveWindowsTest() {
    HostFolders folders = testing::test_folders();
    folders.app_data = temp / "app";
    host = Host::create(fakes.ports(), folders);
  }

  std::string call(const std::string& name, const std::string& args = "{}") { return testing::call(*host, name, args); }
  std::filesystem::path app_data() const { return temp / "app"; }
  bool hook(const std::string& label, WindowEventKind kind) { return host->on_window_event({label, kind}); }
  // Taking the events empties the whole record, so events with other names are lost too and a
  // second call sees just what was sent since.
  std::vector<SentEvent> events_named(const std::string& name) {
    std::vector<SentEvent> matching;
    for (auto& event : fakes.events.taken())
      if (event.event == name) matching.push_back(event);
    return matching;
  }

  // Members are destroyed in reverse order, so the host goes before the fakes it works through and
  // the folder it writes to.
  testing_support::TempFolder temp;
  testing::FakePorts fakes;
  std::unique_ptr<Host> host;
};

TEST_F(LiveWindowsTest, OpeningTwiceMakesOneWindowAndReshowsIt) {
  EXPECT_EQ(call("native_open_live_window"), "null");
  EXPECT_EQ(fakes.windows.taken(), (Calls{"create live-service Quarnel · moteur LIVE (fenêtre interne)",
                                          "create live-float Quarnel · Dazivaver UZEZ on_top"}));
  // The second open finds both windows, so it creates neither and brings live-float back with
  // show, unminimize and focus, in that order.
  EXPECT_EQ(call("native_open_live_window"), "null");
  EXPECT_EQ(fakes.windows.taken(), (Calls{"show live-float", "unminimize live-float", "focus live-float"}));

  // A refusal in the middle ends the sequence: the refused unminimize is still recorded, but focus
  // is not tried.
  fakes.windows.refused_operation = "unminimize";
  EXPECT_EQ(call("native_open_live_window"), "error: refused");
  EXPECT_EQ(fakes.windows.taken(), (Calls{"show live-float", "unminimize live-float"}));
}

TEST_F(LiveWindowsTest, BuildFailuresCarryTheirWindowsName) {
  fakes.windows.refused_operation = "create";
  EXPECT_EQ(call("native_ensure_live_service"), "error: Service LIVE : refused");
  // With the engine window marked as open, the live window command gets past it and the refusal
  // falls on live-float, whose own title then leads the message.
  fakes.windows.open.insert("live-service");
  EXPECT_EQ(call("native_open_live_window"), "error: Dazivaver UZEZ : refused");
  EXPECT_EQ(call("native_open_live_coach_window"), "error: Coach flottant impossible : refused");
  EXPECT_TRUE(events_named("vexmora-live-coach-visibility").empty());
}

TEST_F(LiveWindowsTest, CoachVisibilityFollowsEachOpenAndTheDestruction) {
  const SentEvent shown{"vexmora-live-coach-visibility", "true", "live-service"};
  const SentEvent gone{"vexmora-live-coach-visibility", "false", "live-service"};
  EXPECT_EQ(call("native_live_coach_window_is_open"), "false");
  EXPECT_EQ(call("native_open_live_coach_window"), "null");
  fakes.windows.minimise("live-coach");
  EXPECT_EQ(call("native_live_coach_window_is_open"), "true");
  fakes.windows.taken();
  EXPECT_EQ(call("native_open_live_coach_window"), "null");
  EXPECT_EQ(fakes.windows.taken(),
            (Calls{"show live-coach", "unminimize live-coach", "raise live-coach", "focus live-coach"}));
  EXPECT_EQ(events_named("vexmora-live-coach-visibility"), (std::vector<SentEvent>{shown, shown}));
  // Taken out of the open set first, so that the host handles the event with the window already
  // gone.
  fakes.windows.open.erase("live-coach");
  hook("live-coach", WindowEventKind::Destroyed);
  EXPECT_EQ(events_named("vexmora-live-coach-visibility"), (std::vector<SentEvent>{gone}));
}

TEST_F(LiveWindowsTest, TheEngineWindowIsOnlyHiddenByAClose) {
  EXPECT_EQ(call("native_ensure_live_service"), "null");
  EXPECT_TRUE(hook("live-service", WindowEventKind::CloseRequested));
  EXPECT_EQ(call("native_ensure_live_service"), "null");
  EXPECT_EQ(fakes.windows.taken(), (Calls{"create live-service Quarnel · moteur LIVE (fenêtre interne)",
                                          "hide live-service", "skip_taskbar live-service on"}));
}

TEST_F(LiveWindowsTest, StoredPinFlagsDecideAlwaysOnTop) {
  call("native_ensure_live_service");
  EXPECT_EQ(call("native_companion_pin", R"({"label":"live-float","enabled":false})"), "error: Companion absent");
  call("native_open_live_window");
  call("native_open_live_coach_window");
  // No preference file exists yet, and a window without a stored flag counts as pinned.
  EXPECT_EQ(call("native_companion_get_pinned", R"({"label":"live-coach"})"), "true");
  EXPECT_EQ(call("native_live_window_pin", R"({"enabled":false})"), "null");
  EXPECT_EQ(call("native_live_window_get_pinned"), "false");
  EXPECT_EQ(call("native_companion_pin", R"({"label":"live-coach","enabled":false})"), "null");
  EXPECT_EQ(testing_support::read_text(app_data() / "live-floating-prefs.json"), R"({"pinned":false})");
  EXPECT_EQ(testing_support::read_text(app_data() / "mix-coach-prefs.json"), R"({"pinned":false})");
  EXPECT_EQ(call("native_companion_get_pinned", R"({"label":"main"})"), "error: Fenêtre Companion invalide");
  EXPECT_EQ(call("native_companion_pin", R"({"label":"roadmap","enabled":true})"), "error: Fenêtre Companion invalide");

  // Both companions now count as closed, so opening creates them again; with false stored for
  // each, the create lines carry no on_top and the coach is not raised.
  fakes.windows.open = {"main", "live-service"};
  fakes.windows.taken();
  call("native_open_live_window");
  call("native_open_live_coach_window");
  EXPECT_EQ(fakes.windows.taken(),
            (Calls{"create live-float Quarnel · Dazivaver UZEZ", "create live-coach Quarnel · Mix Coach"}));
}

TEST_F(LiveWindowsTest, UnreadablePrefsCountAsPinned) {
  // Empty, cut short, not an object, and a flag of the wrong type: each falls back to pinned, so a
  // damaged file cannot turn the hint off.
  for (const char* bytes : {"", "{\"pinned\":", "[true]", "{\"pinned\":\"no\"}"}) {
    testing_support::TempFolder folder;
    std::filesystem::create_directories(folder.path());
    folder.write("mix-coach-prefs.json", bytes);
    EXPECT_TRUE(load_window_pinned(folder.path(), "live-coach")) << bytes;
  }
}

TEST_F(LiveWindowsTest, KeepOnTopSetsTheHintOnlyWhenItDiffers) {
  call("native_open_live_coach_window");
  fakes.windows.set_always_on_top("live-coach", false);  // as a window manager may drop it
  fakes.windows.taken();
  // Four focus events reach the host, one from the coach itself and one from live-float, which is
  // not open. The first finds the hint off and sets it; the other three find it on and just raise,
  // hence one on_top and four raises.
  for (const char* label : {"main", "live-float", "live-coach", "main"}) hook(label, WindowEventKind::FocusChanged);
  const Calls calls = fakes.windows.taken();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "on_top live-coach on"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "raise live-coach"), 4);

  // A minimised coach is left alone: neither the hint nor a raise is sent for it.
  fakes.windows.minimise("live-coach");
  fakes.windows.taken();
  hook("main", WindowEventKind::FocusChanged);
  EXPECT_TRUE(fakes.windows.taken().empty());
}

TEST_F(LiveWindowsTest, LayoutsByExactName) {
  // Overlay is a wrong name too, but the absent window is what gets reported, so presence is
  // checked before the name.
  EXPECT_EQ(call("native_live_coach_window_layout", R"({"orientation":"Overlay"})"), "error: Coach flottant absent");
  call("native_open_live_coach_window");
  call("native_open_live_window");
  fakes.events.taken();
  fakes.windows.taken();
  EXPECT_EQ(call("native_live_coach_window_layout", R"({"orientation":"overlay-r9"})"), "null");
  EXPECT_EQ(call("native_live_coach_window_layout", R"({"orientation":"Overlay"})"),
            "error: Disposition Coach invalide");
  EXPECT_EQ(call("native_live_window_layout", R"({"orientation":"companion-compact"})"), "null");
  EXPECT_EQ(call("native_live_window_layout", R"({"orientation":"detailed"})"), "error: Disposition LIVE invalide");
  EXPECT_EQ(fakes.windows.taken(), (Calls{"logical_size live-coach 430x580", "logical_size live-float 430x560"}));
  // The event goes to the resized window itself, with the name as a JSON string, which is why the
  // payload has inner quotes.
  EXPECT_EQ(events_named("vexmora-live-layout-mode"),
            (std::vector<SentEvent>{{"vexmora-live-layout-mode", "\"overlay-r9\"", "live-coach"},
                                    {"vexmora-live-layout-mode", "\"companion-compact\"", "live-float"}}));
}

TEST_F(LiveWindowsTest, SnapAndMinimise) {
  EXPECT_EQ(call("native_live_window_snap", R"({"side":"left"})"), "error: Fenêtre LIVE absente");
  EXPECT_EQ(call("native_live_window_minimize"), "error: Fenêtre LIVE absente");
  call("native_open_live_window");
  // A second monitor to the right of the first, with its left edge at x 1920 and its right edge at
  // 1920 + 1920 = 3840. Snapping right gives x 3398, which is 442 short of that edge, and y 12,
  // just below the top.
  fakes.windows.current = Monitor{"two", {1920, 0}, {1920, 1080}, {1920, 0}, {1920, 1040}, 1.0};
  fakes.windows.taken();
  EXPECT_EQ(call("native_live_window_snap", R"({"side":"right"})"), "null");
  EXPECT_EQ(call("native_live_window_snap", R"({"side":"top"})"), "error: Aimantation LIVE invalide");
  EXPECT_EQ(call("native_live_window_minimize"), "null");
  EXPECT_EQ(fakes.windows.taken(), (Calls{"move live-float 3398,12", "minimise live-float"}));
  fakes.windows.current = std::nullopt;
  EXPECT_EQ(call("native_live_window_snap", R"({"side":"left"})"), "error: Écran actif introuvable");
}

TEST_F(LiveWindowsTest, GeometrySavedOnCloseComesBackOnOpen) {
  call("native_open_live_window");
  fakes.windows.set_outer_position("live-float", {700, 90});
  fakes.windows.set_inner_size("live-float", {500, 700});
  // False lets the close go on; the geometry has been written by then.
  EXPECT_FALSE(hook("live-float", WindowEventKind::CloseRequested));
  EXPECT_EQ(testing_support::read_text(app_data() / "live-float-geometry-physical-v2.json"),
            R"({"x":700,"y":90,"width":500,"height":700,"scale_factor":1.0})");
  fakes.windows.open.erase("live-float");
  fakes.windows.taken();
  call("native_open_live_window");
  EXPECT_EQ(fakes.windows.taken(), (Calls{"create live-float Quarnel · Dazivaver UZEZ on_top",
                                          "inner_size live-float 500x700", "move live-float 700,90"}));
}

TEST_F(LiveWindowsTest, BrokenGeometryLeavesTheWindowAsCreated) {
  std::filesystem::create_directories(app_data());
  // The first three are no usable object. The last two parse, but a width of 199 and a scale
  // factor of 0.49 are out of range, so the whole record is dropped and neither size nor position
  // is applied.
  for (const char* bytes : {"", "{\"x\":1,", "[1,2,3]", R"({"x":1,"y":2,"width":199,"height":400,"scale_factor":1})",
                            R"({"x":1,"y":2,"width":400,"height":400,"scale_factor":0.49})"}) {
    temp.write("app/live-coach-geometry-physical-v2.json", bytes);
    // Without this reset the coach from the previous round would still be open and would just be
    // shown again, with no create to check.
    fakes.windows.open = {"main", "live-service"};
    fakes.windows.taken();
    EXPECT_EQ(call("native_open_live_coach_window"), "null");
    EXPECT_EQ(fakes.windows.taken(), (Calls{"create live-coach Quarnel · Mix Coach on_top", "raise live-coach"}))
        << bytes;
  }
}

TEST_F(LiveWindowsTest, ClearingThePreferencesClosesBothAndDeletesTheTwoFiles) {
  call("native_open_live_window");
  call("native_open_live_coach_window");
  call("native_live_window_pin", R"({"enabled":false})");
  call("native_companion_pin", R"({"label":"live-coach","enabled":false})");
  temp.write("app/live-floating-window.json", "{}");
  temp.write("app/live-coach-geometry-physical-v2.json", "{}");
  fakes.windows.taken();
  EXPECT_EQ(call("native_clear_vexmora_preferences"), "null");
  EXPECT_EQ(fakes.windows.taken(), (Calls{"close live-float", "close live-coach"}));
  // Both windows are closed, but just the two files of live-float are deleted; the coach keeps its
  // pin flag and geometry.
  for (const auto& [name, kept] :
       std::vector<std::pair<std::string, bool>>{{"live-floating-prefs.json", false},
                                                 {"live-floating-window.json", false},
                                                 {"mix-coach-prefs.json", true},
                                                 {"live-coach-geometry-physical-v2.json", true}})
    EXPECT_EQ(std::filesystem::exists(app_data() / name), kept) << name;
  EXPECT_EQ(call("native_clear_vexmora_preferences"), "null");  // nothing left to delete is no error
}

TEST_F(LiveWindowsTest, FocusMainAndCloseOnlyWhatIsOpen) {
  EXPECT_EQ(call("native_live_focus_main"), "null");
  EXPECT_EQ(fakes.windows.taken(), (Calls{"show main", "focus main"}));
  fakes.windows.open.erase("main");
  EXPECT_EQ(call("native_live_focus_main"), "error: Fenêtre principale absente");
  EXPECT_EQ(call("native_close_vexmora_auxiliary_windows"), "null");
  EXPECT_TRUE(fakes.windows.taken().empty());
}

}  // namespace
}  // namespace quarnel
