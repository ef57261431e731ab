#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/dispatch/answer.h"
#include "core/file_access/file_gate.h"
#include "core/ports/main_thread.h"
#include "core/ports/track_drag.h"
#include "core/records/result.h"

namespace quarnel {

class Dispatcher;

// Shared state of drag-out: at most one drag in the whole application.
struct TrackDrag {
  std::atomic<bool> in_progress{false};
  std::shared_ptr<NetworkVolumes> volumes;
  // Set by the shell before the event loop runs.
  std::shared_ptr<DragPerformer> performer;
};

// The checks a file passes before it may be dragged out; answers its canonical path.
Result<std::filesystem::path> validate_drag_track(FileGate& gate, const NetworkVolumes& volumes,
                                                  const std::filesystem::path& root, const std::string& path);

// Takes the one drag slot, hands the drag to the event-loop thread and waits for its end.
Answer drag_plain_path(TrackDrag& drag, MainThread& main_thread, const std::string& window_label,
                       const std::string& plain_path);

// Binds native_drag_local_track.
void bind_track_drag_command(Dispatcher& dispatcher);

}  // namespace quarnel
