#pragma once

#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QString>

class QWebEnginePage;

namespace quarnel {

class AnswerTickets;
class Dispatcher;
class FrameworkOperations;
struct Answer;

// The object a window publishes on its web channel. Its label is fixed by the
// host when the window is made; every call is answered for that window only,
// and only while the page is one of the built-in pages.
//
// Every call answers [ok, text]: framework operations at once, commands
// through a future that the channel sends on when the command has answered. A
// command answer too large for a channel message answers [true, "", ticket]
// instead, and the page fetches the text with the ticket (AnswerTickets).
class PageBridge final : public QObject {
  Q_OBJECT

 public:
  PageBridge(const QString& label, QWebEnginePage& page, Dispatcher& dispatcher, FrameworkOperations& operations,
             AnswerTickets& answers, QObject* parent = nullptr);

  const QString& label() const { return label_; }

  // Hands a host event to the page's listeners; `source` is the emitting window or empty.
  void deliverEvent(const QString& event, const QString& payloadJson, const QString& source);

 public Q_SLOTS:
  QFuture<QJsonArray> invoke(const QString& command, const QString& argsJson, bool bytesPayload);
  // Large argument texts arrive in pieces before the call that uses them.
  void appendArgs(int uploadId, const QString& piece);
  QFuture<QJsonArray> invokeUploaded(const QString& command, int uploadId);
  QJsonArray operation(const QString& name, const QString& argsJson);
  void openLink(const QString& url);

 Q_SIGNALS:
  void eventRaised(const QString& event, const QString& payloadJson, const QString& source);

 private:
  bool fromBuiltinPage() const;
  QFuture<QJsonArray> dispatch(const QString& command, const QString& argsJson, bool bytesPayload);

  const QString label_;
  QWebEnginePage& page_;
  Dispatcher& dispatcher_;
  FrameworkOperations& operations_;
  AnswerTickets& answers_;
  QHash<int, QString> uploads_;
};

// [ok, text] as the page's channel receives it.
QJsonArray answerValue(const Answer& answer);

}  // namespace quarnel
