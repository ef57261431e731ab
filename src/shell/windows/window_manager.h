#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "core/app/host.h"
#include "core/ports/events.h"
#include "core/ports/windows.h"
#include "shell/windows/host_window.h"

namespace quarnel {

// The windows by label. It is the core's view of the windows (WindowHost) and
// its way to reach the pages (EventSink), and relays events between pages.
class WindowManager final : public QObject, public WindowHost, public EventSink {
  Q_OBJECT

 public:
  using EventHook = std::function<bool(const WindowEvent&)>;

  explicit WindowManager(QObject* parent = nullptr);
  ~WindowManager() override;

  void setEnvironment(const WindowEnvironment& environment) { environment_ = environment; }
  void setEventHook(EventHook hook) { hook_ = std::move(hook); }

  // Opens a window from its definition, or answers the open window of that label.
  HostWindow* open(const WindowDefinition& definition);
  HostWindow* find(const QString& label) const;

  // Sends an event to every window, or to the windows of `target` only.
  void relayEvent(const QString& event, const QString& payloadJson, const QString& source,
                  const std::optional<QString>& target);

  // Destroys every window without reporting their events (the application is ending).
  void closeAll();

  bool exists(const std::string& label) const override;
  std::optional<std::string> close(const std::string& label) override;
  std::optional<std::string> hide(const std::string& label) override;
  std::optional<std::string> set_skip_taskbar(const std::string& label, bool skip) override;
  void exit_application(int code) override;
  std::optional<std::string> create(const WindowDefinition& definition) override;
  std::optional<std::string> set_title(const std::string& label, const std::string& title) override;
  std::optional<std::string> show(const std::string& label) override;
  std::optional<std::string> unminimize(const std::string& label) override;
  std::optional<std::string> focus(const std::string& label) override;

  // Window operations in physical pixels (window_operations.cpp).
  std::optional<std::string> minimise(const std::string& label) override;
  std::optional<std::string> set_always_on_top(const std::string& label, bool on) override;
  std::optional<std::string> raise_without_focus(const std::string& label) override;
  std::optional<std::string> set_logical_size(const std::string& label, int width, int height) override;
  std::optional<std::string> set_inner_size(const std::string& label, PhysicalSize size) override;
  std::optional<std::string> set_outer_position(const std::string& label, PhysicalPoint position) override;
  Result<WindowState> state(const std::string& label) const override;
  Result<std::optional<Monitor>> current_monitor(const std::string& label) const override;
  Result<std::vector<Monitor>> monitors() const override;
  std::optional<Monitor> primary_monitor() const override;

  // From any thread; delivered on the event-loop thread.
  std::optional<std::string> emit(const std::string& event, const std::string& payload_json,
                                  const std::optional<std::string>& target_label = std::nullopt) override;

 private:
  bool onWindowEvent(const QString& label, WindowEventKind kind);
  // Runs `work` on the window of that label, or answers that it is missing.
  std::optional<std::string> withWindow(const std::string& label, const std::function<void(HostWindow&)>& work);

  WindowEnvironment environment_;
  EventHook hook_;
  QMap<QString, QPointer<HostWindow>> windows_;
};

}  // namespace quarnel
