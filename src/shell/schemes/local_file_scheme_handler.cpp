#include "shell/schemes/local_file_scheme_handler.h"

#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <filesystem>
#include <optional>

#include "core/file_access/asset_scope.h"
#include "shell/schemes/url_schemes.h"

namespace quarnel {

namespace {

// The file's real path when it is a regular file the scope allows.
std::optional<QString> servablePath(const AssetScope& scope, const QString& requested) {
  const std::filesystem::path path(requested.toStdU16String());
  if (!path.is_absolute()) return std::nullopt;
  std::error_code error;
  const auto real = std::filesystem::canonical(path, error);
  if (error || !std::filesystem::is_regular_file(real, error) || error) return std::nullopt;
  QString realPath = QString::fromStdU16String(real.u16string());
  if (!scope.allows(realPath.toStdString())) return std::nullopt;
  return realPath;
}

}  // namespace

LocalFileSchemeHandler::LocalFileSchemeHandler(const AssetScope& scope, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), scope_(scope) {}

void LocalFileSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QByteArray method = job->requestMethod();
  if (url.host() != kLocalFileHost || !isAppUrl(job->initiator()) || (method != "GET" && method != "HEAD")) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // The whole path after the first "/" is the percent-encoded local path.
  const auto realPath = servablePath(scope_, url.path(QUrl::FullyDecoded).mid(1));
  if (!realPath) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  auto* file = new QFile(*realPath, job);
  if (!file->open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString type = QMimeDatabase().mimeTypeForFile(*realPath, QMimeDatabase::MatchExtension).name();
  job->reply(type.toUtf8(), file);
}

}  // namespace quarnel
