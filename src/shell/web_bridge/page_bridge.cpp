#include "shell/web_bridge/page_bridge.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QWebEnginePage>
#include <memory>

#include "core/config/grants.h"
#include "core/dispatch/dispatcher.h"
#include "shell/schemes/url_schemes.h"
#include "shell/web_bridge/answer_tickets.h"
#include "shell/web_bridge/framework_operations.h"

namespace quarnel {

QJsonArray answerValue(const Answer& answer) { return QJsonArray{answer.ok, QString::fromStdString(answer.text)}; }

namespace {

// A command's answer on its way to the channel's thread: the channel value, or the
// bytes of a large answer that still needs its ticket there.
struct CarriedAnswer {
  QJsonArray value;
  std::optional<std::string> large;
};

CarriedAnswer carried(Answer answer) {
  if (answer.ok && answer.text.size() > static_cast<std::size_t>(AnswerTickets::kChannelLimit))
    return {{}, std::move(answer.text)};
  return {answerValue(answer), std::nullopt};
}

}  // namespace

PageBridge::PageBridge(const QString& label, QWebEnginePage& page, Dispatcher& dispatcher,
                       FrameworkOperations& operations, AnswerTickets& answers, QObject* parent)
    : QObject(parent), label_(label), page_(page), dispatcher_(dispatcher), operations_(operations), answers_(answers) {
  // Pieces of an upload or answers that a page left behind must not reach the next page.
  connect(&page, &QWebEnginePage::loadStarted, this, [this] {
    uploads_.clear();
    answers_.dropWindow(label_);
  });
}

bool PageBridge::fromBuiltinPage() const { return isAppUrl(page_.url()); }

void PageBridge::deliverEvent(const QString& event, const QString& payloadJson, const QString& source) {
  if (fromBuiltinPage()) Q_EMIT eventRaised(event, payloadJson, source);
}

QFuture<QJsonArray> PageBridge::invoke(const QString& command, const QString& argsJson, bool bytesPayload) {
  return dispatch(command, argsJson, bytesPayload);
}

void PageBridge::appendArgs(int uploadId, const QString& piece) {
  if (fromBuiltinPage()) uploads_[uploadId].append(piece);
}

QFuture<QJsonArray> PageBridge::invokeUploaded(const QString& command, int uploadId) {
  return dispatch(command, uploads_.take(uploadId), false);
}

QFuture<QJsonArray> PageBridge::dispatch(const QString& command, const QString& argsJson, bool bytesPayload) {
  const std::string name = command.toStdString();
  if (!fromBuiltinPage()) return QtFuture::makeReadyFuture(answerValue(Answer::error(operation_refusal_text(name))));

  // The channel sends the answer when the future finishes, so it must finish on
  // the channel's thread: answers from worker threads are carried there first.
  auto promise = std::make_shared<QPromise<QJsonArray>>();
  QFuture<QJsonArray> answer = promise->future();
  promise->start();
  Resolver resolve = [promise, answers = QPointer<AnswerTickets>(&answers_), label = label_](Answer result) {
    // Made here, on the command's thread; only the ticket is left to the channel's.
    auto fulfil = [promise, answers, label, answer = std::make_shared<CarriedAnswer>(carried(std::move(result)))] {
      if (answer->large) {
        answer->value = answers ? QJsonArray{true, QString(), answers->keep(label, std::move(*answer->large))}
                                : QJsonArray{false, QStringLiteral("the window has closed")};
      }
      promise->addResult(answer->value);
      promise->finish();
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) fulfil();
    else QMetaObject::invokeMethod(app, fulfil, Qt::QueuedConnection);
  };
  bool accepted = false;
  try {
    accepted =
        dispatcher_.invoke(CommandCall{name, label_.toStdString(), argsJson.toStdString(), bytesPayload}, resolve);
  } catch (const std::exception& error) {
    return QtFuture::makeReadyFuture(answerValue(Answer::error(error.what())));
  }
  if (!accepted) return QtFuture::makeReadyFuture(answerValue(Answer::error(command_not_found_text(name))));
  return answer;
}

QJsonArray PageBridge::operation(const QString& name, const QString& argsJson) {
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
