#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/file_access/file_gate.h"
#include "core/ports/events.h"
#include "core/records/command_records.h"
#include "core/records/result.h"

namespace quarnel {

inline constexpr std::uint64_t kWalkEntryLimit = 350'000;
inline constexpr std::size_t kWalkCandidateLimit = 70'000;

// Lists the audio files below a canonical folder: never leaves it, never follows a
// link, stops at the limits and confirms the candidates on the check workers. Every
// problem becomes a counter, a flag, a pending path or a diagnostic. With `events`,
// the pages see the progress at most every 200 ms.
ScanReport walk_music_root(const std::filesystem::path& root, FileGate& gate, EventSink* events);

// A walk between two reads of the folder's identity: "INDEX_SOURCE_CHANGED" when
// another directory came to stand at that path meanwhile, else the listing stamped
// with that identity.
Result<ScanReport> walk_unchanged_root(const std::filesystem::path& root, FileGate& gate, EventSink* events);

// The relative path an extra folder's file carries in a merged report: the folder's
// text without ":", its separators as "/", trimmed, then "/" and the relative path.
std::string prefixed_relative_path(std::string_view folder_text, std::string_view relative,
                                   PathRules rules = platform::native_path_rules());

}  // namespace quarnel
