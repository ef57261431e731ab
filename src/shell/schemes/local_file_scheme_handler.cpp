#include "shell/schemes/local_file_scheme_handler.h"

#include <QCoreApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QPointer>
#include <QWebEngineUrlRequestJob>
#include <filesystem>
#include <memory>

#include "core/app/task_runtime.h"
#include "core/file_access/asset_scope.h"
#include "core/file_access/gated_operations.h"
#include "core/paths/path_text.h"
#include "shell/schemes/url_schemes.h"

namespace quarnel {

namespace {

struct OpenedFile {
  std::unique_ptr<QFile> file;
  QByteArray type;
};

// The open file when the request names a regular file the scope allows; runs on
// the blocking pool, where a hung open holds nothing but this request.
std::optional<OpenedFile> openServable(FileGate& gate, const AssetScope& scope, const QString& requested) {
  const std::string text = requested.toStdString();
  const std::filesystem::path path(requested.toStdU16String());
  if (!is_nameable_path_text(text) || !path.is_absolute()) return std::nullopt;
  auto real = gated_canonical(gate, path, gate_op::canonicalize_file, true);
  if (!real || !scope.allows(path_to_string(*real))) return std::nullopt;
  const QString realPath = QString::fromStdU16String(real->u16string());
  auto opened = gate.run(*real, gate_op::open_audio, true, [&]() -> FileResult<std::unique_ptr<QFile>> {
    auto file = std::make_unique<QFile>(realPath);
    if (!file->open(QIODevice::ReadOnly))
      return failure(FileFailure::program("Other", file->errorString().toStdString()));
    return file;
  });
  // A pipe or a device is no file to serve, even inside a granted folder.
  if (!opened || (*opened)->isSequential()) return std::nullopt;
  QByteArray type = QMimeDatabase().mimeTypeForFile(realPath, QMimeDatabase::MatchExtension).name().toUtf8();
  return OpenedFile{std::move(*opened), std::move(type)};
}

}  // namespace

LocalFileSchemeHandler::LocalFileSchemeHandler(FileGate& gate, const AssetScope& scope, TaskRuntime& runtime,
                                               QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), gate_(gate), scope_(scope), runtime_(runtime) {}

void LocalFileSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QByteArray method = job->requestMethod();
  if (url.host() != kLocalFileHost || !isAppUrl(job->initiator()) || (method != "GET" && method != "HEAD")) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // The whole path after the first "/" is the percent-encoded local path.
  const QString requested = url.path(QUrl::FullyDecoded).mid(1);
  QPointer<QWebEngineUrlRequestJob> pending(job);
  runtime_.spawn_blocking([&gate = gate_, &scope = scope_, pending, requested] {
    QCoreApplication* eventLoop = QCoreApplication::instance();
    auto opened = openServable(gate, scope, requested);
    QFile* file = nullptr;
    QByteArray type;
    if (opened) {
      file = opened->file.release();
      file->moveToThread(eventLoop->thread());
      type = std::move(opened->type);
    }
    QMetaObject::invokeMethod(
        eventLoop,
        [pending, file, type] {
          if (!pending) {
            delete file;  // the page gave the request up meanwhile
            return;
          }
          if (!file) {
            pending->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
          }
          file->setParent(pending);
          pending->reply(type, file);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace quarnel
