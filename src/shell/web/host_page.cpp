/*
 * Keeps a web page on the built-in pages by refusing other main-frame navigation and every new
 * window. Script alerts and confirms go to the shared ScriptDialogs, titled after the window that
 * shows the page.
 */
#include "shell/web/host_page.h"

#include <QWebEngineView>

#include "shell/schemes/url_schemes.h"
#include "shell/web/script_dialogs.h"

namespace quarnel {

HostPage::HostPage(QWebEngineProfile* profile, ScriptDialogs& dialogs, QObject* parent)
    : QWebEnginePage(profile, parent), dialogs_(dialogs) {}

bool HostPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  if (isAppUrl(url)) return true;
  // Frames may hold an empty document of their own page's origin, nothing else.
  return !isMainFrame && url.scheme() == QLatin1String("about");
}

// With nullptr the engine opens nothing for window.open or a link that targets a new window.
QWebEnginePage* HostPage::createWindow(WebWindowType) { return nullptr; }

// Null while no view shows the page; the dialogs then get no parent and an empty title.
QWidget* HostPage::dialogParent() const {
  QWidget* view = QWebEngineView::forPage(this);
  return view ? view->window() : nullptr;
}

void HostPage::javaScriptAlert(const QUrl&, const QString& message) {
  QWidget* parent = dialogParent();
  dialogs_.alert(parent, parent ? parent->windowTitle() : QString(), message);
}

bool HostPage::javaScriptConfirm(const QUrl&, const QString& message) {
  QWidget* parent = dialogParent();
  return dialogs_.confirm(parent, parent ? parent->windowTitle() : QString(), message);
}

}  // namespace quarnel
