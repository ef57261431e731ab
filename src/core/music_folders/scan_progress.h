#pragma once

#include <chrono>
#include <cstdint>

#include "core/ports/events.h"
#include "core/records/command_records.h"

namespace quarnel {

inline constexpr const char* kScanProgressEvent = "vexmora-music-scan-progress";

// Sends the report's counters to every page; a failed emit is ignored. A
// resumption also tells how many checks were pending.
void emit_scan_progress(EventSink& events, const ScanReport& report, bool with_pending_checks);

std::uint64_t milliseconds_since(std::chrono::steady_clock::time_point start);

// True once `since` is at least 200 ms old; then it restarts.
bool progress_due(std::chrono::steady_clock::time_point& since);

}  // namespace quarnel
