#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <string>

namespace quarnel {

// Command answers too large for a channel message wait here until their page
// fetches them from quarnel://app/__answers/<ticket> in one response: every
// channel message is parsed and written again by both ends of the channel, so a
// text of tens of megabytes costs seconds there. A ticket is unguessable, is
// taken by its first fetch, and is dropped when its window loads another page or
// after a minute, so nothing stays behind. Used on the main thread only.
class AnswerTickets final : public QObject {
  Q_OBJECT

 public:
  // Answers above this size travel by ticket.
  static constexpr qsizetype kChannelLimit = 256 * 1024;
  static constexpr int kLifetimeMs = 60 * 1000;

  using QObject::QObject;

  // Keeps `json` for the window `label` and answers its ticket. The text is kept
  // as the command wrote it, never copied.
  QString keep(const QString& label, std::string json);
  // The answer under `ticket`, once.
  std::shared_ptr<const std::string> take(const QString& ticket);
  void dropWindow(const QString& label);
  qsizetype size() const { return kept_.size(); }

 private:
  struct Kept {
    QString label;
    std::shared_ptr<const std::string> json;
  };
  QHash<QString, Kept> kept_;
};

// The URL a page fetches a ticket's answer from; for any URL below that folder,
// the ticket it names (an unknown one is simply not found).
QUrl answerTicketUrl(const QString& ticket);
std::optional<QString> answerTicketOf(const QUrl& url);

}  // namespace quarnel
