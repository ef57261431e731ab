#include "shell/ports/qt_http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace quarnel {
namespace {

constexpr std::size_t kReadPiece = 1u << 20;
constexpr std::chrono::milliseconds kGatherWait{20};

// OpenSSL-based tools add the authorities of the file SSL_CERT_FILE names; Qt
// does not, so the program adds them to the system store itself.
void trust_ssl_cert_file() {
  const char* file = std::getenv("SSL_CERT_FILE");
  if (!file || !*file) return;
  const QList<QSslCertificate> extra = QSslCertificate::fromPath(QString::fromLocal8Bit(file));
  if (extra.isEmpty()) return;
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.addCaCertificates(extra);
  QSslConfiguration::setDefaultConfiguration(config);
}

class QtHttpClient final : public HttpClient {
 public:
  explicit QtHttpClient(HttpClientOptions options) : options_(std::move(options)) {}

  Result<WebResponse> get(const WebRequest& request) override {
    // The manager belongs to the thread it is made on; each request makes its own.
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest out(QUrl(QString::fromStdString(request.url)));
    out.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(options_.user_agent));
    for (const auto& [name, value] : request.headers)
      out.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));

    QNetworkReply* reply = manager.get(out);
    QEventLoop loop;
    WebResponse response;
    std::string timed_out;
    QTimer connect_timer;
    connect_timer.setSingleShot(true);
    QTimer whole_timer;
    whole_timer.setSingleShot(true);
    const auto abort_with = [&](const char* text) {
      timed_out = text;
      reply->abort();
    };
    QObject::connect(&connect_timer, &QTimer::timeout, [&] { abort_with("Délai de connexion dépassé"); });
    QObject::connect(&whole_timer, &QTimer::timeout, [&] { abort_with("Délai de la requête dépassé"); });
    QObject::connect(reply, &QNetworkReply::requestSent, &connect_timer, &QTimer::stop);
    bool length_told = false;
    const auto stop = [&] {
      response.stopped = true;
      reply->abort();
    };
    const auto tell_length = [&] {
      if (length_told || !request.on_length) return true;
      length_told = true;
      const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
      bool ok = false;
      const qulonglong length = declared.toULongLong(&ok);
      return request.on_length(declared.isValid() && ok ? std::optional<std::uint64_t>(length) : std::nullopt);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, [&] {
      if (!tell_length()) stop();
    });
    // One buffer for the whole transfer: a fresh one for every piece of a large
    // download costs an allocation and its page faults each time.
    std::vector<char> buffer(kReadPiece);
    const auto drain = [&] {
      if (!tell_length()) return stop();
      while (!response.stopped && !response.body_over_cap) {
        const qint64 got = reply->read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (got <= 0) return;
        const std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
        if (request.keep_body) {
          if (response.body.size() + piece.size() > request.body_cap) {
            response.body_over_cap = true;
            reply->abort();
            return;
          }
          response.body.append(piece);
        }
        if (request.on_chunk && !request.on_chunk(piece)) return stop();
      }
    };
    // Small arrivals are gathered for a moment, so that a fast transfer is handed
    // over in large pieces while a slow one still moves on.
    QTimer gather;
    gather.setSingleShot(true);
    gather.setInterval(kGatherWait);
    QObject::connect(&gather, &QTimer::timeout, drain);
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
      if (reply->bytesAvailable() >= static_cast<qint64>(kReadPiece)) {
        gather.stop();
        drain();
      } else if (!gather.isActive()) {
        gather.start();
      }
    });
    QObject::connect(reply, &QNetworkReply::finished, [&] {
      gather.stop();
      drain();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect_timer.start(options_.connect_timeout);
    whole_timer.start(options_.total_timeout);
    if (!reply->isFinished()) loop.exec();

    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString error_text = reply->errorString();
    reply->deleteLater();
    if (response.body_over_cap || response.stopped) return response;
    if (!timed_out.empty()) return failure(std::move(timed_out));
    // An HTTP error status is an answer, not a transport failure; a connection lost
    // after the status arrived is one, or a cut body would pass for a whole one.
    const bool transport = error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    if (error != QNetworkReply::NoError && (response.status == 0 || transport))
      return failure(error_text.toStdString());
    return response;
  }

 private:
  HttpClientOptions options_;
};

}  // namespace

QtHttp::QtHttp() {
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  trust_ssl_cert_file();
}

Result<std::unique_ptr<HttpClient>> QtHttp::client(const HttpClientOptions& options) {
  return std::unique_ptr<HttpClient>(std::make_unique<QtHttpClient>(options));
}

}  // namespace quarnel
