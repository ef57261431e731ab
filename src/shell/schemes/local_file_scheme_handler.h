#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace quarnel {

class AssetScope;
class FileGate;
class TaskRuntime;

// Read-only access for the built-in pages to the regular files that lie, once
// links and ".." are resolved, inside the folders the scope allows.
// Every file access runs through the file gate on the blocking pool, so that a
// sleeping disk or a hung share holds only its own request, never a window; the
// reply is given on the event-loop thread. Files are served from an open QFile
// so that the engine can read ranges (audio seeking) without reading them whole.
class LocalFileSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  LocalFileSchemeHandler(FileGate& gate, const AssetScope& scope, TaskRuntime& runtime, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  FileGate& gate_;
  const AssetScope& scope_;
  TaskRuntime& runtime_;
};

}  // namespace quarnel
