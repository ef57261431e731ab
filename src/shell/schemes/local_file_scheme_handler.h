#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace quarnel {

class AssetScope;

// Read-only access for the built-in pages to the regular files that lie, once
// links and ".." are resolved, inside the folders the scope allows.
// Files are served from an open QFile so that the engine can read ranges
// (audio seeking) without the file being read whole.
class LocalFileSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  LocalFileSchemeHandler(const AssetScope& scope, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const AssetScope& scope_;
};

}  // namespace quarnel
