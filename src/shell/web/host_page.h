#pragma once

#include <QWebEnginePage>

namespace quarnel {

class ScriptDialogs;

// A page of one of our windows: it stays on the built-in pages, opens no
// windows of its own and shows alert/confirm as native dialogs.
class HostPage : public QWebEnginePage {
  Q_OBJECT

 public:
  HostPage(QWebEngineProfile* profile, ScriptDialogs& dialogs, QObject* parent = nullptr);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
  // Answers synchronously with the user's choice, so `if (confirm(…))` means what it says.
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;

 private:
  QWidget* dialogParent() const;

  ScriptDialogs& dialogs_;
};

}  // namespace quarnel
