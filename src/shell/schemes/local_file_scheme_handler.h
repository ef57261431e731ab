#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace quarnel {

class LocalFileScope;

// Read-only access for the built-in pages to local files inside the scope.
// Files are served from an open QFile so that the engine can read ranges
// (audio seeking) without the file being read whole.
class LocalFileSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  LocalFileSchemeHandler(const LocalFileScope& scope, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const LocalFileScope& scope_;
};

}  // namespace quarnel
