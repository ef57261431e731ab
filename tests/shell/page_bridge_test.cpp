#include "shell/web_bridge/page_bridge.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include "core/app/host.h"
#include "core/config/app_config.h"
#include "shell/ports/qt_dialogs.h"
#include "shell/ports/qt_main_thread.h"
#include "shell/ports/qt_opener.h"
#include "shell/web_bridge/framework_operations.h"
#include "shell/windows/window_manager.h"
#include "web_engine_fixture.h"

namespace quarnel {
namespace {

// The bridge answers only while its page shows one of the built-in pages,
// whatever the page sends.
TEST(PageBridgeTest, AnswersOnlyBuiltInPages) {
  testing::application();
  QTemporaryDir folder;
  const std::filesystem::path root = folder.path().toStdString();
  SystemClock clock;
  QtMainThread mainThread;
  WindowManager windows;
  QtDialogs dialogs(mainThread);
  QtOpener opener(mainThread);
  auto host = Host::create(Host::Ports{clock, windows, mainThread, windows, dialogs, opener},
                           HostFolders{root / "data", root / "local", root / "logs", root / "resources"});
  FrameworkOperations operations(application_configuration(), windows, opener);

  auto profile = std::make_unique<QWebEngineProfile>();
  profile->installUrlSchemeHandler(
      "quarnel", new testing::TestPagesHandler({{QStringLiteral("blank.html"), "<!doctype html><p>t</p>"}}, profile.get()));
  auto page = std::make_unique<QWebEnginePage>(profile.get());
  PageBridge bridge(QStringLiteral("main"), *page, host->dispatcher(), operations);

  const QJsonArray refusedCommand{false, QStringLiteral("Command native_close_cancelled not allowed by ACL")};
  const QJsonArray refusedVersion{false, QStringLiteral("Command app.get_version not allowed by ACL")};

  page->setHtml(QStringLiteral("<p>not ours</p>"));
  ASSERT_TRUE(testing::waitForValue(*page, QStringLiteral("document.body ? true : null")));
  EXPECT_EQ(bridge.invoke(1, QStringLiteral("native_close_cancelled"), QStringLiteral("{}"), false), refusedCommand);
  EXPECT_EQ(bridge.operation(2, QStringLiteral("app.get_version"), QStringLiteral("{}")), refusedVersion);

  ASSERT_TRUE(testing::load(*page, QUrl(QStringLiteral("quarnel://app/blank.html"))));
  EXPECT_EQ(bridge.invoke(3, QStringLiteral("native_close_cancelled"), QStringLiteral("{}"), false),
            (QJsonArray{true, QStringLiteral("null")}));
  EXPECT_EQ(bridge.operation(4, QStringLiteral("app.get_version"), QStringLiteral("{}")),
            (QJsonArray{true, QStringLiteral("\"4.0.44\"")}));
  // Granted to "roadmap" only.
  EXPECT_EQ(bridge.operation(5, QStringLiteral("window.close"), QStringLiteral("{}")),
            (QJsonArray{false, QStringLiteral("Command window.close not allowed by ACL")}));
  // Granted by the default set, but nothing here offers it.
  EXPECT_EQ(bridge.operation(6, QStringLiteral("app.get_identifier"), QStringLiteral("{}")),
            (QJsonArray{false, QStringLiteral("Command app.get_identifier not available")}));
  EXPECT_EQ(bridge.operation(7, QStringLiteral("event.emit"), QStringLiteral("{\"event\": \"bad name!\"}")).at(0), false);

  page.reset();
}

}  // namespace
}  // namespace quarnel
