#pragma once

#include <QObject>

class QWebEngineView;

namespace quarnel {

// Answers a page's window.print(): the system print dialog, then the page
// printed by the engine. The page's "afterprint" is held back until that print
// finished or was cancelled, so a page that goes back on "afterprint" stays on
// the printed view while it is printed.
// With QUARNEL_TEST_PRINT_PDF set (tests), the page goes to that PDF file with no dialog.
class PagePrinting final : public QObject {
  Q_OBJECT

 public:
  explicit PagePrinting(QWebEngineView& view);

 private:
  void printRequested();
  void finished();

  QWebEngineView& view_;
  bool printing_ = false;
};

}  // namespace quarnel
