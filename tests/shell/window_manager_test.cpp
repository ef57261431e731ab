#include "shell/windows/window_manager.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <thread>

#include "shell/web/host_page.h"
#include "shell/web_bridge/page_bridge.h"
#include "web_engine_fixture.h"

namespace quarnel {
namespace {

WindowDefinition definition(const std::string& label) {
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
    if (event.kind != WindowEventKind::FocusChanged) {
      events << QString::fromStdString(event.label) +
                    (event.kind == WindowEventKind::CloseRequested ? QStringLiteral(":close") : QStringLiteral(":gone"));
    }
    return event.kind == WindowEventKind::CloseRequested && cancel;
  });
  test.windows.open(definition("main"));

  EXPECT_EQ(test.windows.close("main"), std::nullopt);
  processEvents();
  EXPECT_TRUE(test.windows.exists("main"));
  EXPECT_TRUE(test.windows.find(QStringLiteral("main"))->isVisible());

  cancel = false;
  EXPECT_EQ(test.windows.close("main"), std::nullopt);
  processEvents();
  EXPECT_FALSE(test.windows.exists("main"));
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
  EXPECT_TRUE(service->windowFlags().testFlag(Qt::Tool));
  EXPECT_EQ(test.windows.hide("roadmap"), "window not found: roadmap");
}

// Events from any thread reach the pages of their target window only.
TEST(WindowManagerTest, EventsFromWorkerThreadsReachTheirTarget) {
  testing::TestHost test;
  QStringList delivered;
  for (const char* label : {"main", "live-float"}) {
    HostWindow* window = test.windows.open(definition(label));
    ASSERT_TRUE(testing::waitForValue(window->page(), QStringLiteral("document.readyState === 'complete' || null")));
    QObject::connect(&window->bridge(), &PageBridge::eventRaised,
                     [&delivered, label](const QString& event, const QString& payload, const QString& source) {
                       delivered << QString::fromLatin1(label) + " " + event + " " + payload + " [" + source + "]";
                     });
  }
  std::thread worker([&] {
    test.windows.emit("vexmora-close-requested", "null", "main");
    test.windows.emit("vexmora-folder-progress", "{\"n\":1}");
  });
  worker.join();
  processEvents();
  delivered.sort();
  EXPECT_EQ(delivered, (QStringList{"live-float vexmora-folder-progress {\"n\":1} []",
                                    "main vexmora-close-requested null []",
                                    "main vexmora-folder-progress {\"n\":1} []"}));
}

}  // namespace
}  // namespace quarnel
