/*
 * Turns a page's print request into a single print job. A request opens the print dialog, or
 * writes a PDF at once when the test variable names a file, and both paths end in finished(). The
 * work is asynchronous, so printing_ stays set from the request to the last signal, and requests
 * in between are dropped.
 */
#include "shell/web/page_printing.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineView>

namespace quarnel {

namespace {

QPageLayout a4Layout() { return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)); }

}  // namespace

PagePrinting::PagePrinting(QWebEngineView& view) : QObject(&view), view_(view) {
  connect(&view_, &QWebEngineView::printRequested, this, &PagePrinting::printRequested);
}

void PagePrinting::printRequested() {
  if (printing_) return;
  printing_ = true;
  const QString testPdf = qEnvironmentVariable("QUARNEL_TEST_PRINT_PDF");
  if (!testPdf.isEmpty()) {
    connect(view_.page(), &QWebEnginePage::pdfPrintingFinished, this, &PagePrinting::finished,
            Qt::SingleShotConnection);
    view_.page()->printToPdf(testPdf, a4Layout());
    return;
  }
  // The printer must outlive this function, because open() and print() return before their work is
  // done. The handler deletes it on cancel or after printFinished.
  auto* printer = new QPrinter(QPrinter::HighResolution);
  printer->setPageLayout(a4Layout());
  auto* dialog = new QPrintDialog(printer, view_.window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::finished, this, [this, printer](int result) {
    if (result != QDialog::Accepted) {
      delete printer;
      finished();
      return;
    }
    connect(
        &view_, &QWebEngineView::printFinished, this,
        [this, printer] {
          delete printer;
          finished();
        },
        Qt::SingleShotConnection);
    view_.print(printer);
  });
  dialog->open();
}

void PagePrinting::finished() {
  printing_ = false;
  // On a page without the script interface, the && chain makes this do nothing.
  view_.page()->runJavaScript(
      QStringLiteral("window.__QUARNEL__ && window.__QUARNEL__.printDone && "
                     "window.__QUARNEL__.printDone()"));
}

}  // namespace quarnel
