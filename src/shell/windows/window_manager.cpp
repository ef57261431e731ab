/*
 * Keeps the host windows in a map from label to QPointer and passes the core's requests on to
 * them. Most label-based operations go through withWindow(), which looks up the label, runs a
 * small lambda on the window and answers an empty optional for success or an error text for a
 * missing window. Window events travel the other way, from the callback given in open() to
 * onWindowEvent() and then the hook. Events for the pages go through relayEvent(), which emit()
 * first moves to this object's thread.
 */
#include "shell/windows/window_manager.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "core/config/app_config.h"
#include "shell/web_bridge/page_bridge.h"

namespace quarnel {

namespace {

std::string windowNotFound(const std::string& label) { return "window not found: " + label; }

}  // namespace

WindowManager::WindowManager(QObject* parent) : QObject(parent) {}

WindowManager::~WindowManager() { closeAll(); }

HostWindow* WindowManager::open(const WindowDefinition& definition) {
  const QString label = QString::fromStdString(definition.label);
  if (HostWindow* existing = find(label)) return existing;
  // The callback holds its own copy of the label, so it stays valid after this call returns. The
  // window enters the map only after its constructor has finished, so find() does not know it
  // before then.
  auto* window = new HostWindow(definition, environment_,
                                [this, label](WindowEventKind kind) { return onWindowEvent(label, kind); });
  windows_.insert(label, window);
  return window;
}

// An unknown label yields a default QPointer and a deleted window a cleared one, so both answer
// null.
HostWindow* WindowManager::find(const QString& label) const { return windows_.value(label).data(); }

bool WindowManager::onWindowEvent(const QString& label, WindowEventKind kind) {
  // A destroyed window is gone for the core before it hears of it.
  if (kind == WindowEventKind::Destroyed) windows_.remove(label);
  // Without a hook the answer is false.
  return hook_ ? hook_(WindowEvent{label.toStdString(), kind}) : false;
}

void WindowManager::relayEvent(const QString& event, const QString& payloadJson, const QString& source,
                               const std::optional<QString>& target) {
  // An empty source marks an event from emit(), which must not be handed back to the core that
  // sent it.
  if (!source.isEmpty()) deliver_page_event(event.toStdString(), payloadJson.toStdString());
  for (const auto& window : std::as_const(windows_)) {
    if (window && (!target || window->label() == *target)) window->bridge().deliverEvent(event, payloadJson, source);
  }
}

void WindowManager::closeAll() {
  const auto windows = windows_.values();
  // The map is emptied before the first delete, so a lookup made during destruction finds nothing.
  // The loop runs on a copy of QPointers, which turn null if a window goes away early.
  windows_.clear();
  for (const auto& window : windows) {
    if (!window) continue;
    window->detach();
    delete window.data();
  }
}

bool WindowManager::exists(const std::string& label) const { return find(QString::fromStdString(label)) != nullptr; }

std::optional<std::string> WindowManager::close(const std::string& label) {
  return withWindow(label, [](HostWindow& window) { window.close(); });
}

std::optional<std::string> WindowManager::hide(const std::string& label) {
  return withWindow(label, [](HostWindow& window) { window.hide(); });
}

std::optional<std::string> WindowManager::set_skip_taskbar(const std::string& label, bool skip) {
  return withWindow(label, [skip](HostWindow& window) { window.setSkipTaskbar(skip); });
}

void WindowManager::exit_application(int code) { QCoreApplication::exit(code); }

std::optional<std::string> WindowManager::withWindow(const std::string& label,
                                                     const std::function<void(HostWindow&)>& work) {
  HostWindow* window = find(QString::fromStdString(label));
  if (!window) return windowNotFound(label);
  work(*window);
  return std::nullopt;
}

std::optional<std::string> WindowManager::create(const WindowDefinition& definition) {
  // A label that is already open counts as success, and the new definition is then ignored.
  if (!open(definition)) return "window not created: " + definition.label;
  return std::nullopt;
}

std::optional<std::string> WindowManager::set_title(const std::string& label, const std::string& title) {
  return withWindow(label, [&](HostWindow& window) { window.setWindowTitle(QString::fromStdString(title)); });
}

std::optional<std::string> WindowManager::show(const std::string& label) {
  return withWindow(label, [](HostWindow& window) { window.show(); });
}

std::optional<std::string> WindowManager::unminimize(const std::string& label) {
  // Clears just the minimized bit, so a maximized window comes back maximized.
  return withWindow(label,
                    [](HostWindow& window) { window.setWindowState(window.windowState() & ~Qt::WindowMinimized); });
}

std::optional<std::string> WindowManager::focus(const std::string& label) {
  return withWindow(label, [](HostWindow& window) {
    window.raise();
    window.activateWindow();
  });
}

std::optional<std::string> WindowManager::emit(const std::string& event, const std::string& payload_json,
                                               const std::optional<std::string>& target_label) {
  std::optional<QString> target;
  if (target_label) target = QString::fromStdString(*target_label);
  // Runs at once on this object's thread and is queued from any other, which is why the lambda
  // captures copies of the strings. The empty answer below therefore means accepted, not yet
  // delivered.
  QMetaObject::invokeMethod(
      this,
      [this, event = QString::fromStdString(event), payload = QString::fromStdString(payload_json), target] {
        relayEvent(event, payload, QString(), target);
      },
      Qt::AutoConnection);
  return std::nullopt;
}

}  // namespace quarnel
