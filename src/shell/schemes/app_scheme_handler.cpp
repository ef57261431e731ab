#include "shell/schemes/app_scheme_handler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

#include "core/pages/page_table.h"
#include "shell/schemes/url_schemes.h"

namespace quarnel {

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (!isAppUrl(url)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The table's serving steps decode the escapes themselves.
  const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
  auto asset = serve_builtin_request(std::string_view(path.constData(), static_cast<std::size_t>(path.size())));
  if (!asset) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* body = new QBuffer(job);
  body->setData(QByteArray(asset->bytes.data(), static_cast<qsizetype>(asset->bytes.size())));
  job->reply(QByteArray::fromStdString(asset->content_type), body);
}

}  // namespace quarnel
