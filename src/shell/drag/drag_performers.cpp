/*
 * Performs a file drag and blocks the caller until it ends, answering nullopt or an error text.
 * One performer starts a real Qt drag from the window that bears the given label; the other merely
 * waits. The factory at the end chooses between them once, when it is called.
 */
#include "shell/drag/drag_performers.h"

#include <QDrag>
#include <QEventLoop>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "shell/windows/window_manager.h"

namespace quarnel {

namespace {

class HoldingDragPerformer final : public DragPerformer {
 public:
  explicit HoldingDragPerformer(int holdMs) : holdMs_(holdMs) {}
  std::optional<std::string> drag_file(const std::string&, const std::string&) override {
    QEventLoop loop;
    QTimer::singleShot(holdMs_, &loop, &QEventLoop::quit);
    // The nested loop keeps handling events until the timer quits it, so the caller blocks but the
    // windows do not.
    loop.exec();
    return std::nullopt;
  }

 private:
  const int holdMs_;
};

}  // namespace

QIcon applicationIcon() { return QIcon(QStringLiteral(":/quarnel/quarnel-icon.png")); }

std::optional<std::string> QtDragPerformer::drag_file(const std::string& window_label, const std::string& plain_path) {
  HostWindow* window = windows_.find(QString::fromStdString(window_label));
  if (!window) return "window not found: " + window_label;
  // Made without a parent because setMimeData hands ownership to the drag.
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(plain_path))});
  QDrag drag(window);
  drag.setMimeData(data);
  drag.setPixmap(applicationIcon().pixmap(128, 128));
  // Dropped or cancelled, the drag ran to its end.
  drag.exec(Qt::CopyAction, Qt::CopyAction);
  return std::nullopt;
}

std::shared_ptr<DragPerformer> createDragPerformer(WindowManager& windows) {
  bool valid = false;
  // An unset or non-numeric value leaves valid false; 0 still selects the waiting performer, while
  // -1 selects the real one.
  const int holdMs = qEnvironmentVariableIntValue("QUARNEL_TEST_DRAG_HOLD_MS", &valid);
  if (valid && holdMs >= 0) return std::make_shared<HoldingDragPerformer>(holdMs);
  return std::make_shared<QtDragPerformer>(windows);
}

}  // namespace quarnel
