#include "shell/schemes/url_schemes.h"

#include <QWebEngineUrlScheme>

namespace quarnel {

QUrl appPageUrl(const QString& page) {
  QUrl url;
  url.setScheme(kAppScheme);
  url.setHost(kAppHost);
  url.setPath(QLatin1Char('/') + page);
  return url;
}

bool isAppUrl(const QUrl& url) {
  return url.scheme() == kAppScheme && url.host() == kAppHost && url.port() == -1 && url.userInfo().isEmpty();
}

void registerUrlSchemes() {
  // Secure so that pages get a secure context (IndexedDB, Web Crypto); the page
  // scheme may load local-file URLs, which remote content never may.
  QWebEngineUrlScheme app(kAppScheme.toLatin1());
  app.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  app.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
               QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(app);

  QWebEngineUrlScheme files(kLocalFileScheme.toLatin1());
  files.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  files.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                 QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(files);
}

}  // namespace quarnel
