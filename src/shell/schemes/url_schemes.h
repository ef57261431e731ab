#pragma once

#include <QString>
#include <QUrl>

namespace quarnel {

// Built-in pages: quarnel://app/index.html. Local files: quarnel-file://localhost/<encoded path>.
inline const QString kAppScheme = QStringLiteral("quarnel");
inline const QString kAppHost = QStringLiteral("app");
inline const QString kLocalFileScheme = QStringLiteral("quarnel-file");
inline const QString kLocalFileHost = QStringLiteral("localhost");

QUrl appPageUrl(const QString& page);

// True for a URL (or origin) of the built-in pages.
bool isAppUrl(const QUrl& url);

// Registers both schemes with the web engine; must run before the QApplication exists.
void registerUrlSchemes();

}  // namespace quarnel
