/*
 * Keeps large command answers under random tickets and converts tickets to URLs and back. An entry
 * is removed by take(), dropWindow() or its timer, whichever comes first; the others then find
 * nothing to remove.
 */
#include "shell/web_bridge/answer_tickets.h"

#include <QRandomGenerator>
#include <QTimer>
#include <array>

#include "shell/schemes/url_schemes.h"

namespace quarnel {

namespace {

const QString kAnswerFolder = QStringLiteral("/__answers/");
constexpr qsizetype kTicketBytes = 16;

QString newTicket() {
  // Four 32-bit words make 16 bytes, so a ticket is 32 hex digits.
  std::array<quint32, kTicketBytes / sizeof(quint32)> words;
  QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words.data()), kTicketBytes).toHex());
}

}  // namespace

QString AnswerTickets::keep(const QString& label, std::string json) {
  QString ticket = newTicket();
  while (kept_.contains(ticket)) ticket = newTicket();
  kept_.insert(ticket, Kept{label, std::make_shared<const std::string>(std::move(json))});
  QTimer::singleShot(kLifetimeMs, this, [this, ticket] { kept_.remove(ticket); });
  return ticket;
}

std::shared_ptr<const std::string> AnswerTickets::take(const QString& ticket) {
  auto found = kept_.find(ticket);
  if (found == kept_.end()) return nullptr;
  // The pointer is moved out before erase() destroys the entry, so a second take() gets null.
  auto json = std::move(found->json);
  kept_.erase(found);
  return json;
}

void AnswerTickets::dropWindow(const QString& label) {
  kept_.removeIf([&label](const auto& entry) { return entry.value().label == label; });
}

QUrl answerTicketUrl(const QString& ticket) { return appPageUrl(kAnswerFolder.mid(1) + ticket); }

std::optional<QString> answerTicketOf(const QUrl& url) {
  if (!isAppUrl(url)) return std::nullopt;
  // For the path `/__answers/ab12` this returns `ab12`; outside the folder it returns nullopt.
  const QString path = url.path(QUrl::FullyEncoded);
  if (!path.startsWith(kAnswerFolder)) return std::nullopt;
  return path.mid(kAnswerFolder.size());
}

}  // namespace quarnel
