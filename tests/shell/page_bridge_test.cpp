#include "shell/web_bridge/page_bridge.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include "web_engine_fixture.h"

namespace quarnel {
namespace {

// Waits (boundedly) for a command's answer while the event loop runs.
QJsonArray answerOf(QFuture<QJsonArray> future) {
  QElapsedTimer clock;
  clock.start();
  while (!future.isFinished() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return future.isFinished() ? future.result() : QJsonArray{QStringLiteral("timed out")};
}

// The bridge answers only while its page shows one of the built-in pages,
// whatever the page sends.
TEST(PageBridgeTest, AnswersOnlyBuiltInPages) {
  testing::TestHost test({{QStringLiteral("blank.html"), "<!doctype html><p>t</p>"}});
  auto page = std::make_unique<QWebEnginePage>(test.profile.get());
  PageBridge bridge(QStringLiteral("main"), *page, test.host->dispatcher(), *test.operations);

  const QJsonArray refusedCommand{false, QStringLiteral("Command native_close_cancelled not allowed by ACL")};
  const QJsonArray refusedVersion{false, QStringLiteral("Command app.get_version not allowed by ACL")};

  page->setHtml(QStringLiteral("<p>not ours</p>"));
  ASSERT_TRUE(testing::waitForValue(*page, QStringLiteral("document.body ? true : null")));
  EXPECT_EQ(answerOf(bridge.invoke(QStringLiteral("native_close_cancelled"), QStringLiteral("{}"), false)),
            refusedCommand);
  EXPECT_EQ(bridge.operation(QStringLiteral("app.get_version"), QStringLiteral("{}")), refusedVersion);

  ASSERT_TRUE(testing::load(*page, QUrl(QStringLiteral("quarnel://app/blank.html"))));
  EXPECT_EQ(answerOf(bridge.invoke(QStringLiteral("native_close_cancelled"), QStringLiteral("{}"), false)),
            (QJsonArray{true, QStringLiteral("null")}));
  // Answered later, from the runtime's threads.
  EXPECT_EQ(answerOf(bridge.invoke(QStringLiteral("native_bridge_read"), QStringLiteral("{\"route\": 1}"), false)),
            (QJsonArray{false, QStringLiteral("invalid args `route` for command `native_bridge_read`: "
                                              "invalid type: integer `1`, expected a string")}));
  EXPECT_EQ(answerOf(bridge.invoke(QStringLiteral("native_nope"), QStringLiteral("{}"), false)),
            (QJsonArray{false, QStringLiteral("Command native_nope not found")}));
  EXPECT_EQ(bridge.operation(QStringLiteral("app.get_version"), QStringLiteral("{}")),
            (QJsonArray{true, QStringLiteral("\"4.0.44\"")}));
  // Granted to "roadmap" only.
  EXPECT_EQ(bridge.operation(QStringLiteral("window.close"), QStringLiteral("{}")),
            (QJsonArray{false, QStringLiteral("Command window.close not allowed by ACL")}));
  // Granted by the default set, but nothing here offers it.
  EXPECT_EQ(bridge.operation(QStringLiteral("app.get_identifier"), QStringLiteral("{}")),
            (QJsonArray{false, QStringLiteral("Command app.get_identifier not available")}));
  EXPECT_EQ(bridge.operation(QStringLiteral("event.emit"), QStringLiteral("{\"event\": \"bad name!\"}")).at(0), false);

  page.reset();
}

}  // namespace
}  // namespace quarnel
