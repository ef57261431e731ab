#pragma once

// A web engine for shell tests: the application object with our schemes
// registered, a profile whose built-in pages come from a small table of test
// pages, and helpers that wait (boundedly) for pages and scripts.
#include <unistd.h>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <optional>

#include <QTemporaryDir>
#include <memory>

#include "core/app/host.h"
#include "core/config/app_config.h"
#include "shell/ports/qt_dialogs.h"
#include "shell/ports/qt_main_thread.h"
#include "shell/ports/qt_opener.h"
#include "shell/schemes/url_schemes.h"
#include "shell/web/script_dialogs.h"
#include "shell/web_bridge/answer_tickets.h"
#include "shell/web_bridge/framework_operations.h"
#include "shell/windows/window_manager.h"

namespace quarnel::testing {

// Serves quarnel://app/<name> from `pages`.
class TestPagesHandler final : public QWebEngineUrlSchemeHandler {
 public:
  explicit TestPagesHandler(QMap<QString, QByteArray> pages, QObject* parent = nullptr)
      : QWebEngineUrlSchemeHandler(parent), pages_(std::move(pages)) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QMap<QString, QByteArray> pages_;
};

inline QApplication& application() {
  static QApplication* app = [] {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (getuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    registerUrlSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char name[] = "quarnel_shell_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

inline void TestPagesHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QString name = job->requestUrl().path().mid(1);
  if (!pages_.contains(name)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* body = new QBuffer(job);
  body->setData(pages_.value(name));
  job->reply("text/html", body);
}

// Loads `url` into `page`; false when it did not finish loading in time.
inline bool load(QWebEnginePage& page, const QUrl& url, int timeoutMs = 20000) {
  QEventLoop loop;
  bool ok = false;
  auto connection = QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool finished) {
    ok = finished;
    loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  page.load(url);
  loop.exec();
  QObject::disconnect(connection);
  return ok;
}

// Runs a script and waits for its result; nothing when it timed out.
inline std::optional<QVariant> run(QWebEnginePage& page, const QString& script, int timeoutMs = 10000) {
  QEventLoop loop;
  std::optional<QVariant> result;
  page.runJavaScript(script, [&](const QVariant& value) {
    result = value;
    loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  if (!result) loop.exec();
  return result;
}

// Polls a script until it answers something other than null/undefined.
inline std::optional<QVariant> waitForValue(QWebEnginePage& page, const QString& script, int timeoutMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    auto value = run(page, script, timeoutMs);
    if (value && value->isValid() && !value->isNull()) return value;
    QEventLoop pause;
    QTimer::singleShot(25, &pause, &QEventLoop::quit);
    pause.exec();
  }
  return std::nullopt;
}

// The real host over Qt ports, with windows whose built-in pages come from `pages`.
struct TestHost {
  explicit TestHost(QMap<QString, QByteArray> pages = {{QStringLiteral("index.html"), "<!doctype html><p>t</p>"}})
      : dialogs(mainThread), opener(mainThread), profile(std::make_unique<QWebEngineProfile>()) {
    const std::filesystem::path root = folder.path().toStdString();
    host = Host::create(Host::Ports{clock, windows, mainThread, windows, dialogs, opener},
                        HostFolders{root / "data", root / "local", root / "logs", root / "resources"});
    operations = std::make_unique<FrameworkOperations>(application_configuration(), windows, opener);
    profile->installUrlSchemeHandler("quarnel", new TestPagesHandler(std::move(pages), profile.get()));
    windows.setEnvironment(
        WindowEnvironment{profile.get(), &scriptDialogs, &host->dispatcher(), operations.get(), &answers});
  }
  ~TestHost() { windows.closeAll(); }

  QApplication& app = application();
  QTemporaryDir folder;
  SystemClock clock;
  QtMainThread mainThread;
  WindowManager windows;
  QtDialogs dialogs;
  QtOpener opener;
  MessageBoxDialogs scriptDialogs;
  AnswerTickets answers;
  std::unique_ptr<Host> host;
  std::unique_ptr<FrameworkOperations> operations;
  std::unique_ptr<QWebEngineProfile> profile;
};

}  // namespace quarnel::testing
