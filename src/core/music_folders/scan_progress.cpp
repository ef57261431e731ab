/*
 * Serialises a scan's counters into one JSON progress event and does the timing that keeps such
 * events sparse.
 */
#include "core/music_folders/scan_progress.h"

#include "core/records/json_writer.h"

namespace quarnel {

void emit_scan_progress(EventSink& events, const ScanReport& report, bool with_pending_checks) {
  records::JsonWriter out;
  out.begin_object();
  out.key("root").string(report.root);
  out.key("visited").unsigned_integer(report.visited);
  out.key("files").unsigned_integer(report.files.size());
  out.key("unreadable").unsigned_integer(report.unreadable);
  if (with_pending_checks) out.key("pendingChecks").unsigned_integer(report.pending_checks);
  out.key("elapsedMs").unsigned_integer(report.elapsed_ms);
  out.end_object();
  (void)events.emit(kScanProgressEvent, out.take());
}

std::uint64_t milliseconds_since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Whole milliseconds, rounded down: 1999 microseconds give 1.
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// The caller keeps `since` between calls, and only a true answer moves it. Asked at 150 ms and 210
// ms after the start, it says no, then yes, and the next yes comes no earlier than 410 ms.
bool progress_due(std::chrono::steady_clock::time_point& since) {
  const auto now = std::chrono::steady_clock::now();
  if (now - since < std::chrono::milliseconds(200)) return false;
  since = now;
  return true;
}

}  // namespace quarnel
