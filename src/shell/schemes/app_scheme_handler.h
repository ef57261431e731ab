#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace quarnel {

// Serves the built-in pages from the page table compiled into the program.
class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace quarnel
