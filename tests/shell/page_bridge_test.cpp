/*
 * Calls the page bridge the way a page would and checks its answers, both for small results and
 * for ones too large for the channel. An answer is an array led by a boolean: true with the result
 * as JSON text, or false with a message; a large result adds a ticket as a third element. The
 * ticket names text held in the AnswerTickets store, which the host, the bridge and the tests
 * share. A built-in page must be loaded before the bridge accepts calls.
 */
#include "shell/web_bridge/page_bridge.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>

#include "core/app/host_services.h"
#include "core/music_folders/xml_source.h"

#include "web_engine_fixture.h"

namespace quarnel {
namespace {

// Waits (boundedly) for a command's answer while the event loop runs.
QJsonArray answerOf(QFuture<QJsonArray> future) {
  // Pumps events instead of blocking on the future, since an answer may depend on work delivered
  // to this thread. After 10 seconds it returns a one-element array, which cannot equal an
  // expected answer that starts with a boolean.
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
  PageBridge bridge(QStringLiteral("main"), *page, test.host->dispatcher(), *test.operations, test.answers);

  // The same two calls succeed further down once a built-in page is loaded, so these refusals come
  // from the page shown and not from the commands.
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
  // Three failures are kept apart by wording: an unknown command is "not found", one without a
  // grant is "not allowed by ACL", and a granted one that nothing implements is "not available".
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

  // Ends the page while the bridge still exists; leaving it to scope exit would destroy the bridge
  // first. The profile belongs to the host fixture, declared earlier, and so outlives both.
  page.reset();
}

// An answer too large for a channel message leaves only a ticket on the channel;
// the text waits in the host for one fetch, and a page that loads anew leaves none.
TEST(PageBridgeTest, LargeAnswersWaitUnderOneTimeTickets) {
  testing::TestHost test({{QStringLiteral("blank.html"), "<!doctype html><p>t</p>"}});
  const std::filesystem::path appData = test.host->services().folders.app_data;
  const std::filesystem::path xml = appData / "big.xml";
  // The tags and the quote add 30 bytes to the limit, so the text alone is over it. The quote must
  // be escaped in JSON, so comparing the text at the end also checks the escaping.
  const std::string text = "<DJ_PLAYLISTS>" + std::string(AnswerTickets::kChannelLimit, 'x') + "\"</DJ_PLAYLISTS>";
  std::filesystem::create_directories(appData);
  std::ofstream(xml, std::ios::binary) << text;
  // The read command takes no arguments; this source file in the app data folder tells it which
  // XML to read.
  ASSERT_EQ(write_xml_source(appData / kXmlSourceFileName, xml.string()), std::nullopt);

  auto page = std::make_unique<QWebEnginePage>(test.profile.get());
  PageBridge bridge(QStringLiteral("main"), *page, test.host->dispatcher(), *test.operations, test.answers);
  ASSERT_TRUE(testing::load(*page, QUrl(QStringLiteral("quarnel://app/blank.html"))));
  const auto read = [&] {
    return answerOf(bridge.invoke(QStringLiteral("native_read_current_rekordbox_xml"), QStringLiteral("{}"), false));
  };

  const QJsonArray answer = read();
  // An assertion that stops the test, because the ticket is read from the third element.
  ASSERT_EQ(answer.size(), 3);
  EXPECT_EQ(answer.at(0), true);
  EXPECT_EQ(answer.at(1), QString());
  const QString ticket = answer.at(2).toString();
  // The ticket must survive being put in a URL and parsed back out.
  EXPECT_EQ(answerTicketOf(answerTicketUrl(ticket)), ticket);
  const auto json = test.answers.take(ticket);
  ASSERT_TRUE(json);
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(*json))
                .object()
                .value(QStringLiteral("text"))
                .toString()
                .toStdString(),
            text);
  // Taking a ticket removes its text, so a second take finds nothing.
  EXPECT_EQ(test.answers.take(ticket), nullptr);

  EXPECT_NE(read().at(2).toString(), ticket);
  // The first text was already taken, so only the second read's is stored. Loading the page again
  // then drops it, bringing the count from 1 to 0.
  EXPECT_EQ(test.answers.size(), 1);
  ASSERT_TRUE(testing::load(*page, QUrl(QStringLiteral("quarnel://app/blank.html"))));
  EXPECT_EQ(test.answers.size(), 0);
  // A small answer still travels on the channel.
  EXPECT_EQ(answerOf(bridge.invoke(QStringLiteral("native_close_cancelled"), QStringLiteral("{}"), false)),
            (QJsonArray{true, QStringLiteral("null")}));
  page.reset();
}

// Dropping one window's answers must leave another's in place: "main" loses its text while
// "roadmap" can still take "2".
TEST(AnswerTicketsTest, EachWindowsAnswersAreItsOwnAndOnlyOurUrlsNameThem) {
  testing::application();
  AnswerTickets answers;
  const QString main = answers.keep(QStringLiteral("main"), "1");
  const QString other = answers.keep(QStringLiteral("roadmap"), "2");
  EXPECT_EQ(main.size(), 32);
  EXPECT_NE(main, other);
  answers.dropWindow(QStringLiteral("main"));
  EXPECT_EQ(answers.take(main), nullptr);
  const auto kept = answers.take(other);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "2");

  // An empty ticket and no ticket are different results: the bare answers path yields an empty
  // string, while any URL with another scheme, host or leading path yields nullopt.
  const struct {
    const char* url;
    std::optional<QString> ticket;
  } cases[] = {
      {"quarnel://app/__answers/abc", QStringLiteral("abc")},
      {"quarnel://app/__answers/", QString()},
      {"quarnel://app/index.html", std::nullopt},
      {"quarnel://app/x/__answers/abc", std::nullopt},
      {"quarnel://elsewhere/__answers/abc", std::nullopt},
      {"quarnel-file://localhost/__answers/abc", std::nullopt},
      {"https://app/__answers/abc", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(answerTicketOf(QUrl(QString::fromLatin1(c.url))), c.ticket) << c.url;
}

}  // namespace
}  // namespace quarnel
