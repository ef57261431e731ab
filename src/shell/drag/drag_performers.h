#pragma once

#include <QIcon>
#include <memory>

#include "core/ports/track_drag.h"

namespace quarnel {

class WindowManager;

// The application's icon, also the picture that follows a dragged file.
QIcon applicationIcon();

// A file dragged out of the calling window: copy only, the file as a file URL.
class QtDragPerformer final : public DragPerformer {
 public:
  explicit QtDragPerformer(WindowManager& windows) : windows_(windows) {}
  std::optional<std::string> drag_file(const std::string& window_label, const std::string& plain_path) override;

 private:
  WindowManager& windows_;
};

// The drag the real program runs, or, when a test names a hold time in
// QUARNEL_TEST_DRAG_HOLD_MS, one that counts as dropped after that time while the
// event loop keeps running, as during a real drag.
std::shared_ptr<DragPerformer> createDragPerformer(WindowManager& windows);

}  // namespace quarnel
