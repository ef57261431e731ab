#include "shell/schemes/app_scheme_handler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <memory>
#include <string>

#include "core/pages/page_table.h"
#include "shell/schemes/url_schemes.h"
#include "shell/web_bridge/answer_tickets.h"

namespace quarnel {

namespace {

void reply(QWebEngineUrlRequestJob* job, const QByteArray& contentType, QByteArray bytes) {
  auto* body = new QBuffer(job);
  body->setData(std::move(bytes));
  job->reply(contentType, body);
}

// Reads a kept answer in place: the buffer owns its share of the text.
class AnswerBody final : public QBuffer {
 public:
  AnswerBody(std::shared_ptr<const std::string> json, QObject* parent) : QBuffer(parent), json_(std::move(json)) {
    setData(QByteArray::fromRawData(json_->data(), static_cast<qsizetype>(json_->size())));
  }

 private:
  std::shared_ptr<const std::string> json_;
};

}  // namespace

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (!isAppUrl(url)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (auto ticket = answerTicketOf(url)) {
    // Only our own pages may fetch an answer, and each only once.
    if (!isAppUrl(job->initiator()) || job->requestMethod() != "GET") {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    auto json = answers_.take(*ticket);
    if (!json) job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    else job->reply(QByteArrayLiteral("application/json"), new AnswerBody(std::move(json), job));
    return;
  }
  // The table's serving steps decode the escapes themselves.
  const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
  auto asset = serve_builtin_request(std::string_view(path.constData(), static_cast<std::size_t>(path.size())));
  if (!asset) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  reply(job, QByteArray::fromStdString(asset->content_type),
        QByteArray(asset->bytes.data(), static_cast<qsizetype>(asset->bytes.size())));
}

}  // namespace quarnel
