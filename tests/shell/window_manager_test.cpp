/*
 * Opens real windows through the test host's WindowManager and checks closing, hiding, window
 * operations and event delivery. Operations name a window by its label and return nullopt on
 * success or an error text, such as for a label that is not open. Some effects arrive only through
 * Qt's event queue, so tests call processEvents before checking them. Each test has its own host,
 * whose destructor closes the windows left open.
 */
#include "shell/windows/window_manager.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QStringList>
#include <thread>

#include "shell/web/host_page.h"
#include "shell/web_bridge/page_bridge.h"
#include "web_engine_fixture.h"

namespace quarnel {
namespace {

WindowDefinition definition(const std::string& label) {
  // The page name matches the single page that the test host serves by default, so the window has
  // something to load.
  WindowDefinition window;
  window.label = label;
  window.page = "index.html";
  window.title = "Quarnel";
  window.width = 400;
  window.height = 300;
  return window;
}

void processEvents() {
  for (int i = 0; i < 5; ++i) {
    // Objects released with deleteLater are not destroyed by a plain processEvents call made
    // outside a running event loop, so their deletion events are sent explicitly. Several rounds
    // let work posted in one round run in the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// Window events reach the hook; a close it cancels leaves the window as it was.
TEST(WindowManagerTest, CloseRequestsFollowTheHook) {
  testing::TestHost test;
  QStringList events;
  bool cancel = true;
  test.windows.setEventHook([&](const WindowEvent& event) {
    // Focus changes are left out of the log so that it can be compared exactly with the expected
    // close and gone entries.
    if (event.kind != WindowEventKind::FocusChanged) {
      events << QString::fromStdString(event.label) + (event.kind == WindowEventKind::CloseRequested
                                                           ? QStringLiteral(":close")
                                                           : QStringLiteral(":gone"));
    }
    // Returning true for a close request cancels it.
    return event.kind == WindowEventKind::CloseRequested && cancel;
  });
  test.windows.open(definition("main"));

  // Success here means that the window was found and asked to close, not that it closed: the hook
  // cancels this request.
  EXPECT_EQ(test.windows.close("main"), std::nullopt);
  processEvents();
  EXPECT_TRUE(test.windows.exists("main"));
  EXPECT_TRUE(test.windows.find(QStringLiteral("main"))->isVisible());

  cancel = false;
  EXPECT_EQ(test.windows.close("main"), std::nullopt);
  processEvents();
  EXPECT_FALSE(test.windows.exists("main"));
  // Two requests but one "gone": the cancelled close must not report the window as gone.
  EXPECT_EQ(events, (QStringList{"main:close", "main:close", "main:gone"}));
  EXPECT_EQ(test.windows.close("main"), "window not found: main");
}

TEST(WindowManagerTest, HiddenWindowsStayKnown) {
  testing::TestHost test;
  HostWindow* service = test.windows.open(definition("live-service"));
  EXPECT_EQ(test.windows.hide("live-service"), std::nullopt);
  EXPECT_EQ(test.windows.set_skip_taskbar("live-service", true), std::nullopt);
  EXPECT_TRUE(test.windows.exists("live-service"));
  EXPECT_FALSE(service->isVisible());
  // Leaving the taskbar shows up as the Tool flag. It is set after hiding, and the visibility
  // check above makes sure that this did not bring the window back.
  EXPECT_TRUE(service->windowFlags().testFlag(Qt::Tool));
  EXPECT_EQ(test.windows.hide("roadmap"), "window not found: roadmap");
}

// The window operations the road map uses act on the window of that label, in physical pixels.
TEST(WindowManagerTest, WindowOperationsReachTheirWindow) {
  testing::TestHost test;
  EXPECT_EQ(test.windows.create(definition("roadmap")), std::nullopt);
  HostWindow* window = test.windows.find(QStringLiteral("roadmap"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(test.windows.set_title("roadmap", "Quarnel · Feuille de route · été"), std::nullopt);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Quarnel · Feuille de route · été"));
  // Starts minimized so that the steps below have a state to undo.
  window->showMinimized();
  for (auto step : {&WindowManager::show, &WindowManager::unminimize, &WindowManager::focus}) {
    EXPECT_EQ((test.windows.*step)("roadmap"), std::nullopt);
  }
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());

  const auto monitor = test.windows.current_monitor("roadmap");
  ASSERT_TRUE(monitor.ok());
  ASSERT_TRUE(monitor->has_value());
  // Qt reports logical pixels and the manager physical ones, so expected values are multiplied by
  // this ratio: at 2, a width of 400 becomes 800.
  const qreal scale = window->screen()->devicePixelRatio();
  EXPECT_EQ((*monitor)->size.width, static_cast<std::uint32_t>(qRound(window->screen()->geometry().width() * scale)));
  const auto state = test.windows.state("roadmap");
  ASSERT_TRUE(state.ok());
  // At least, not equal, because the outer size may include a window frame.
  EXPECT_GE(state->outer_size.width, static_cast<std::uint32_t>(qRound(400 * scale)));
  // The reverse conversion: at a ratio of 2 the call passes 80 and 60, and Qt must report 40 and
  // 30.
  EXPECT_EQ(test.windows.set_outer_position("roadmap", {qRound(40 * scale), qRound(30 * scale)}), std::nullopt);
  EXPECT_EQ(window->pos(), QPoint(40, 30));

  for (auto step : {&WindowManager::show, &WindowManager::unminimize, &WindowManager::focus}) {
    EXPECT_EQ((test.windows.*step)("live-float"), "window not found: live-float");
  }
  EXPECT_FALSE(test.windows.current_monitor("live-float").ok());
}

// Events from any thread reach the pages of their target window only.
TEST(WindowManagerTest, EventsFromWorkerThreadsReachTheirTarget) {
  testing::TestHost test;
  QStringList delivered;
  for (const char* label : {"main", "live-float"}) {
    HostWindow* window = test.windows.open(definition(label));
    // The "|| null" turns false into null, which waitForValue treats as "ask again", so both pages
    // have finished loading before anything is emitted.
    ASSERT_TRUE(testing::waitForValue(window->page(), QStringLiteral("document.readyState === 'complete' || null")));
    QObject::connect(&window->bridge(), &PageBridge::eventRaised,
                     [&delivered, label](const QString& event, const QString& payload, const QString& source) {
                       delivered << QString::fromLatin1(label) + " " + event + " " + payload + " [" + source + "]";
                     });
  }
  std::thread worker([&] {
    // The third argument names the target window; the event without one goes to both, so two emits
    // make three deliveries.
    test.windows.emit("vexmora-close-requested", "null", "main");
    test.windows.emit("vexmora-folder-progress", "{\"n\":1}");
  });
  worker.join();
  processEvents();
  // The order between windows is not under test, so sorting gives a fixed list to compare.
  delivered.sort();
  EXPECT_EQ(delivered,
            (QStringList{"live-float vexmora-folder-progress {\"n\":1} []", "main vexmora-close-requested null []",
                         "main vexmora-folder-progress {\"n\":1} []"}));
}

}  // namespace
}  // namespace quarnel
