/*
 * Builds one window around a web page and reports its life to the event hook. The constructor
 * connects view, page, channel and bridge, applies the definition and only then loads the page.
 * Later close requests from the user or the page meet in closeEvent(), where the hook may veto
 * them.
 */
#include "shell/windows/host_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "core/config/app_config.h"
#include "shell/schemes/url_schemes.h"
#include "shell/web/host_page.h"
#include "shell/web/page_printing.h"
#include "shell/web/page_script.h"
#include "shell/web_bridge/page_bridge.h"

namespace quarnel {

// Initialisation follows the declaration order in the class, and the bridge needs the label, page
// and channel made before it. Each object is the parent of the next, from window to view, page,
// channel and bridge, so deleting the window frees them all. The environment's pointers other than
// the profile are dereferenced here and must not be null.
HostWindow::HostWindow(const WindowDefinition& definition, const WindowEnvironment& environment, EventHook hook)
    : label_(QString::fromStdString(definition.label)),
      hook_(std::move(hook)),
      view_(new QWebEngineView(this)),
      page_(new HostPage(environment.profile, *environment.dialogs, view_)),
      channel_(new QWebChannel(page_)),
      bridge_(new PageBridge(label_, *page_, *environment.dispatcher, *environment.operations, *environment.answers,
                             channel_)) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->setPage(page_);

  // The channel object and the script must be in place before load(), as the script runs at
  // document creation.
  channel_->registerObject(QStringLiteral("quarnel"), bridge_);
  page_->setWebChannel(channel_, QWebEngineScript::MainWorld);
  page_->scripts().insert(pageInterfaceScript(label_));
  connect(page_, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
    request.accept();
    setFullScreenState(request.toggleOn());
  });

  // Owned by the view, which its constructor takes as parent.
  new PagePrinting(*view_);

  // A page asking to close its window is an ordinary close request: the hook still decides.
  connect(page_, &QWebEnginePage::windowCloseRequested, this, [this] { close(); });

  applyDefinition(definition);
  page_->load(appPageUrl(QString::fromStdString(definition.page)));
}

HostWindow::~HostWindow() { report(WindowEventKind::Destroyed); }

void HostWindow::applyDefinition(const WindowDefinition& definition) {
  setWindowTitle(QString::fromStdString(definition.title));
  setWindowFlag(Qt::FramelessWindowHint, !definition.decorations);
  setWindowFlag(Qt::WindowStaysOnTopHint, definition.always_on_top);
  setWindowFlag(Qt::WindowStaysOnBottomHint, definition.always_on_bottom);
  if (!definition.maximizable || !definition.minimizable || !definition.closable) {
    // Button hints only count once the default title-bar hints are switched off.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    setWindowFlag(Qt::WindowMaximizeButtonHint, definition.maximizable);
    setWindowFlag(Qt::WindowMinimizeButtonHint, definition.minimizable);
    setWindowFlag(Qt::WindowCloseButtonHint, definition.closable);
  }
  setWindowFlag(Qt::Tool, definition.skip_taskbar);
  if (definition.min_width > 0 || definition.min_height > 0) {
    setMinimumSize(definition.min_width, definition.min_height);
  }
  if (definition.width > 0 && definition.height > 0) resize(definition.width, definition.height);
  // Must follow resize(), because it freezes whatever size the window has now.
  if (!definition.resizable) setFixedSize(size());
  if (definition.centered) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      // With the centre at (960, 540), an 800 x 600 window moves to (560, 240).
      const QPoint centre = screen->availableGeometry().center();
      move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
  }
  // Flags and geometry are set before this point because changing window flags hides a visible
  // window.
  if (!definition.visible) return;
  if (definition.fullscreen) showFullScreen();
  else if (definition.maximized) showMaximized();
  else show();
  if (definition.focused) activateWindow();
}

void HostWindow::setFullScreenState(bool on) {
  // Without this check, turning full screen off on a maximized window would restore it to normal
  // size.
  if (on == isFullScreen()) return;
  if (on) showFullScreen();
  else showNormal();
}

void HostWindow::setSkipTaskbar(bool skip) {
  // Changing the flag hides the window, so its visibility is noted first and restored afterwards.
  const bool shown = isVisible();
  setWindowFlag(Qt::Tool, skip);
  if (shown) show();
}

// With no hook the answer is false, so after detach() a close request goes through.
bool HostWindow::report(WindowEventKind kind) { return hook_ ? hook_(kind) : false; }

void HostWindow::closeEvent(QCloseEvent* event) {
  if (report(WindowEventKind::CloseRequested)) event->ignore();
  else event->accept();
}

void HostWindow::changeEvent(QEvent* event) {
  // This event comes both when the window gains and when it loses activation.
  if (event->type() == QEvent::ActivationChange) report(WindowEventKind::FocusChanged);
  QWidget::changeEvent(event);
}

}  // namespace quarnel
