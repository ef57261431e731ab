#include "shell/web/page_script.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

namespace quarnel {

namespace {

QString resourceText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Qt's channel client and our interface, inside one function so that neither
// leaves names in the page; pages of any other origin get nothing.
const QString& interfaceBody() {
  static const QString body = [] {
    const QString channel = resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    const QString api = resourceText(QStringLiteral(":/quarnel/page_api.js"));
    if (channel.isEmpty() || api.isEmpty()) return QString();
    return QStringLiteral(
               "(function (windowLabel) {\n"
               "if (location.protocol !== 'quarnel:' || location.host !== 'app') return;\n") +
           channel + QStringLiteral("\n;\n") + api + QStringLiteral("\n})");
  }();
  return body;
}

}  // namespace

bool pageInterfaceAvailable() { return !interfaceBody().isEmpty(); }

QWebEngineScript pageInterfaceScript(const QString& windowLabel) {
  const QString label =
      QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{windowLabel}).toJson(QJsonDocument::Compact));
  QWebEngineScript script;
  script.setName(QStringLiteral("quarnel-page-interface"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  // `label` is a one-element JSON array: its text is a valid argument list.
  script.setSourceCode(interfaceBody() + QStringLiteral("(") + label.mid(1, label.size() - 2) + QStringLiteral(");"));
  return script;
}

}  // namespace quarnel
