#include "shell/application.h"

#include <QApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include "core/app/host.h"
#include "core/app/state_registry.h"
#include "core/config/app_config.h"
#include "core/drag/track_drag.h"
#include "core/pages/page_table.h"
#include "core/ports/recording_opener.h"
#include "core/ports/scripted_dialogs.h"
#include "platform/thread.h"
#include "shell/drag/drag_performers.h"
#include "shell/ports/qt_dialogs.h"
#include "shell/ports/qt_main_thread.h"
#include "shell/ports/qt_opener.h"
#include "shell/schemes/url_schemes.h"
#include "shell/web/page_script.h"
#include "shell/web/script_dialogs.h"
#include "shell/web/web_profile.h"
#include "shell/web_bridge/answer_tickets.h"
#include "shell/web_bridge/framework_operations.h"
#include "shell/windows/window_manager.h"

namespace quarnel {

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
// The code a failed start-up ends with, as for a failed context build.
constexpr int kStartupFailure = 101;

[[noreturn]] void fatal(const std::string& message) {
  std::cerr << message << std::endl;
  std::exit(kStartupFailure);
}

[[noreturn]] void fatalBuild(const std::string& error) {
  fatal("error while building VexMora Pro V4 Native Files: " + error);
}

// The application context (configuration and page table) is built on a thread
// of its own with a large stack, and start-up waits for it.
const ApplicationConfiguration& buildContext() {
  const ApplicationConfiguration* config = nullptr;
  std::string failure;
  const bool ran = platform::run_on_thread_with_stack(kContextStackBytes, [&] {
    try {
      const ApplicationConfiguration& built = application_configuration();
      if (!find_page_entry(builtin_page_table(), "/index.html"))
        throw std::runtime_error("no /index.html in the page table");
      config = &built;
    } catch (const std::exception& error) {
      failure = error.what();
    }
  });
  if (!ran) fatal("unable to create thread with 8MiB stack");
  if (!config) {
    std::cerr << "the generated application context failed during creation: " << failure << std::endl;
    std::exit(kStartupFailure);
  }
  return *config;
}

QString folderUnder(QStandardPaths::StandardLocation location, const std::string& identifier) {
  return QStandardPaths::writableLocation(location) + QLatin1Char('/') + QString::fromStdString(identifier);
}

HostFolders hostFolders(const std::string& identifier) {
  const QString data = folderUnder(QStandardPaths::GenericDataLocation, identifier);
  const std::filesystem::path dataPath = data.toStdString();
  return HostFolders{dataPath, dataPath, dataPath / "logs", QCoreApplication::applicationDirPath().toStdString()};
}

// Tests of the real program answer the native dialogs from a script named by this
// variable; nothing a page can reach sets it.
std::unique_ptr<ScriptedDialogs> testDialogs() {
  const QString script = qEnvironmentVariable("QUARNEL_TEST_DIALOG_SCRIPT");
  if (script.isEmpty()) return nullptr;
  return std::make_unique<ScriptedDialogs>(script.toStdString());
}

// With the same setting the opener only records what it was asked to open, in the
// script's name followed by ".opened".
std::unique_ptr<RecordingOpener> testOpener() {
  const QString script = qEnvironmentVariable("QUARNEL_TEST_DIALOG_SCRIPT");
  if (script.isEmpty()) return nullptr;
  return std::make_unique<RecordingOpener>(script.toStdString() + ".opened");
}

// Ends the host while an event loop still serves the tasks that wait on the main thread.
void shutDown(std::unique_ptr<Host> host) {
  QEventLoop loop;
  std::thread ending([&] {
    host.reset();
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  ending.join();
}

}  // namespace

int runApplication(int argc, char** argv) {
  // The framework: schemes and engine switches go in before the application object exists.
  registerUrlSchemes();
  prepareWebEngineSwitches();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // Qt took the numeric locale from the environment; libraries that still print or
  // read numbers through the C library must see "." as the decimal separator.
  std::setlocale(LC_NUMERIC, "C");
  // Only the main window's destruction ends the program; the engine window stays hidden.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(applicationIcon());

  // The context comes first here: the host's folders are named by its identifier.
  const ApplicationConfiguration& config = buildContext();
  QCoreApplication::setApplicationName(QString::fromStdString(config.product_name));
  QCoreApplication::setApplicationVersion(QString::fromStdString(config.version));

  SystemClock clock;
  QtMainThread mainThread;
  WindowManager windows;
  QtDialogs qtDialogs(mainThread);
  std::unique_ptr<ScriptedDialogs> scriptedDialogs = testDialogs();
  Dialogs& dialogs = scriptedDialogs ? static_cast<Dialogs&>(*scriptedDialogs) : qtDialogs;
  QtOpener qtOpener(mainThread);
  std::unique_ptr<RecordingOpener> recordingOpener = testOpener();
  Opener& opener = recordingOpener ? static_cast<Opener&>(*recordingOpener) : qtOpener;

  std::unique_ptr<Host> host;
  try {
    host =
        Host::create(Host::Ports{clock, windows, mainThread, windows, dialogs, opener}, hostFolders(config.identifier));
  } catch (const std::exception& error) {
    fatal(error.what());
  }
  host->services().states.get<TrackDrag>().performer = createDragPerformer(windows);
  windows.setEventHook([&host](const WindowEvent& event) { return host->on_window_event(event); });

  if (!pageInterfaceAvailable()) fatalBuild("the page script interface is missing from the program's resources");
  FrameworkOperations operations(config, windows, opener);
  MessageBoxDialogs scriptDialogs;
  const std::string& identifier = config.identifier;
  AnswerTickets answers;
  std::unique_ptr<QWebEngineProfile> profile(
      createSharedProfile(folderUnder(QStandardPaths::GenericDataLocation, identifier) + QStringLiteral("/webview"),
                          folderUnder(QStandardPaths::GenericCacheLocation, identifier) + QStringLiteral("/webview"),
                          host->services(), answers, nullptr));
  windows.setEnvironment(WindowEnvironment{profile.get(), &scriptDialogs, &host->dispatcher(), &operations, &answers});

  for (const WindowDefinition& definition : config.windows) {
    if (definition.create_at_start) windows.open(definition);
  }

  const int code = QApplication::exec();
  if (auto line = host->on_exit()) std::cerr << *line << std::endl;
  windows.closeAll();
  shutDown(std::move(host));
  profile.reset();
  return code;
}

}  // namespace quarnel
