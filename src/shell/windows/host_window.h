#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "core/app/host.h"

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace quarnel {

class AnswerTickets;
class FrameworkOperations;
class HostPage;
class PageBridge;
class ScriptDialogs;
struct WindowDefinition;

// What a window needs to host its page.
struct WindowEnvironment {
  QWebEngineProfile* profile = nullptr;
  ScriptDialogs* dialogs = nullptr;
  Dispatcher* dispatcher = nullptr;
  FrameworkOperations* operations = nullptr;
  AnswerTickets* answers = nullptr;
};

// One top-level window with its web view, page and channel, known by its label.
// Close requests, focus changes and destruction go to the event hook; a close
// request is cancelled when the hook answers true.
class HostWindow final : public QWidget {
  Q_OBJECT

 public:
  using EventHook = std::function<bool(WindowEventKind)>;

  HostWindow(const WindowDefinition& definition, const WindowEnvironment& environment, EventHook hook);
  ~HostWindow() override;

  const QString& label() const { return label_; }
  HostPage& page() const { return *page_; }
  PageBridge& bridge() const { return *bridge_; }

  void setFullScreenState(bool on);
  void setSkipTaskbar(bool skip);
  // Stops reporting events (the application is ending).
  void detach() { hook_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyDefinition(const WindowDefinition& definition);
  bool report(WindowEventKind kind);

  const QString label_;
  EventHook hook_;
  QWebEngineView* view_;
  HostPage* page_;
  QWebChannel* channel_;
  PageBridge* bridge_;
};

}  // namespace quarnel
