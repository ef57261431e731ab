#include "shell/schemes/local_file_scheme_handler.h"

#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>

#include "shell/schemes/local_file_scope.h"
#include "shell/schemes/url_schemes.h"

namespace quarnel {

LocalFileSchemeHandler::LocalFileSchemeHandler(const LocalFileScope& scope, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), scope_(scope) {}

void LocalFileSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QByteArray method = job->requestMethod();
  if (url.host() != kLocalFileHost || !isAppUrl(job->initiator()) || (method != "GET" && method != "HEAD")) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // The whole path after the first "/" is the percent-encoded local path.
  const QString localPath = url.path(QUrl::FullyDecoded).mid(1);
  const auto real = scope_.resolve(std::filesystem::path(localPath.toStdU16String()));
  if (!real) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString realPath = QString::fromStdU16String(real->u16string());
  auto* file = new QFile(realPath, job);
  if (!file->open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString type = QMimeDatabase().mimeTypeForFile(realPath, QMimeDatabase::MatchExtension).name();
  job->reply(type.toUtf8(), file);
}

}  // namespace quarnel
