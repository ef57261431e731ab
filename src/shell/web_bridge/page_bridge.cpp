#include "shell/web_bridge/page_bridge.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMetaObject>
#include <QWebEnginePage>
#include <memory>
#include <mutex>
#include <optional>

#include "core/config/grants.h"
#include "core/dispatch/dispatcher.h"
#include "shell/schemes/url_schemes.h"
#include "shell/web_bridge/framework_operations.h"

namespace quarnel {

namespace {

// A sync command answers while `invoke` is still running: that answer goes back
// as the slot's return value. Anything later is posted to the page's thread.
struct PendingAnswer {
  std::mutex mutex;
  bool calling = true;
  std::optional<Answer> early;
};

}  // namespace

QJsonArray answerValue(const Answer& answer) {
  return QJsonArray{answer.ok, QString::fromStdString(answer.text)};
}

PageBridge::PageBridge(const QString& label, QWebEnginePage& page, Dispatcher& dispatcher,
                       FrameworkOperations& operations, QObject* parent)
    : QObject(parent), label_(label), page_(page), dispatcher_(dispatcher), operations_(operations) {}

bool PageBridge::fromBuiltinPage() const { return isAppUrl(page_.url()); }

void PageBridge::deliverEvent(const QString& event, const QString& payloadJson, const QString& source) {
  if (fromBuiltinPage()) Q_EMIT eventRaised(event, payloadJson, source);
}

QJsonArray PageBridge::invoke(int callId, const QString& command, const QString& argsJson, bool bytesPayload) {
  return dispatch(callId, command, argsJson, bytesPayload);
}

void PageBridge::appendArgs(int uploadId, const QString& piece) {
  if (fromBuiltinPage()) uploads_[uploadId].append(piece);
}

QJsonArray PageBridge::invokeUploaded(int callId, const QString& command, int uploadId) {
  return dispatch(callId, command, uploads_.take(uploadId), false);
}

QJsonArray PageBridge::dispatch(int callId, const QString& command, const QString& argsJson, bool bytesPayload) {
  const std::string name = command.toStdString();
  if (!fromBuiltinPage()) return answerValue(Answer::error(operation_refusal_text(name)));

  auto pending = std::make_shared<PendingAnswer>();
  QPointer<PageBridge> self(this);
  Resolver resolve = [pending, self, callId](Answer answer) {
    {
      std::lock_guard lock(pending->mutex);
      if (pending->calling) {
        pending->early = std::move(answer);
        return;
      }
    }
    // The bridge may be gone by now: only the application object is sure to live.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, callId, answer = std::move(answer)] {
          if (self) Q_EMIT self->answered(callId, answer.ok, QString::fromStdString(answer.text));
        },
        Qt::QueuedConnection);
  };

  bool accepted = false;
  try {
    accepted = dispatcher_.invoke(CommandCall{name, label_.toStdString(), argsJson.toStdString(), bytesPayload},
                                  resolve);
  } catch (const std::exception& error) {
    return answerValue(Answer::error(error.what()));
  }
  std::lock_guard lock(pending->mutex);
  pending->calling = false;
  if (!accepted) return answerValue(Answer::error(command_not_found_text(name)));
  if (pending->early) return answerValue(*pending->early);
  return {};
}

QJsonArray PageBridge::operation(int, const QString& name, const QString& argsJson) {
  const std::string operationName = name.toStdString();
  if (!operation_allowed(operationName, label_.toStdString(), fromBuiltinPage())) {
    return answerValue(Answer::error(operation_refusal_text(operationName)));
  }
  return answerValue(operations_.run(label_, operationName, argsJson));
}

void PageBridge::openLink(const QString& url) {
  if (fromBuiltinPage()) operations_.openOutsideLink(url);
}

}  // namespace quarnel
