#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace quarnel {

class AnswerTickets;

// Serves the built-in pages from the page table compiled into the program, and
// large command answers to the built-in pages that hold their tickets.
class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  AppSchemeHandler(AnswerTickets& answers, QObject* parent) : QWebEngineUrlSchemeHandler(parent), answers_(answers) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  AnswerTickets& answers_;
};

}  // namespace quarnel
