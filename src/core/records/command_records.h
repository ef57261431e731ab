/*
 * Plain value records that carry the results of folder, scan, artwork, export, organiser and
 * bridge work to the code that turns them into JSON. Optional members are written as null when
 * empty, which keeps a missing value apart from an empty text or a zero. The writers spell out
 * their keys by hand, so a field added here does not reach the JSON until its writer is extended
 * too. Numbers and flags have initial values, so a default-constructed record can be written as it
 * is.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarnel {

struct ExtraRootStatus {
  std::string path;
  bool connected = false;
};

struct FolderStatus {
  bool configured = false;
  bool connected = false;
  std::optional<std::string> root;
  std::string message;
  std::vector<ExtraRootStatus> extra_roots;
};

struct MusicEntry {
  std::string absolute_path;
  std::string relative_path;  // separators "/"
  std::uint64_t bytes = 0;
  std::uint64_t modified_ms = 0;
};

// One path's file-access history, as the diagnostics keep and report it.
struct FileAccessIssue {
  std::string path;
  std::string operation;
  // Signed, and null in the JSON when empty, so that "no system code" is not confused with code 0.
  std::optional<std::int32_t> raw_os_error;
  std::string kind;
  std::string message;
  std::uint64_t first_attempt_ms = 0;
  std::uint64_t last_attempt_ms = 0;
  std::uint64_t attempts = 0;
  std::uint64_t deferred_attempts = 0;
  // Empty means that no successful access is known; a 0 here would be written as a real time.
  std::optional<std::uint64_t> last_access_succeeded_ms;
};

// Apart from pending_paths, the members are copied one for one into the answer by
// scan_report_body().
struct ScanReport {
  std::string root;
  std::vector<MusicEntry> files;
  std::uint64_t visited = 0;
  std::uint64_t unreadable = 0;
  bool truncated = false;
  std::uint64_t elapsed_ms = 0;
  bool cache_hit = false;
  std::uint64_t excluded_directories = 0;
  std::vector<FileAccessIssue> errors;
  bool root_readable = false;
  // This count is sent to the pages, although the paths in pending_paths are not.
  std::uint64_t pending_checks = 0;
  std::vector<std::string> waiting_paths;
  bool restored = false;
  std::optional<std::string> index_warning;
  std::uint64_t enumerated_directories = 0;
  std::uint64_t completed_checks = 0;
  std::string source_identity;
  // Candidates whose checks were still outstanding; kept in index files, never sent to the pages.
  std::vector<std::filesystem::path> pending_paths;
};

// Both optional members keep their keys in the JSON, with null for whichever is empty.
struct MusicFileCheck {
  std::string state;
  std::optional<MusicEntry> file;
  std::optional<std::string> error;
};

struct FileAccessReport {
  std::vector<FileAccessIssue> issues;
  std::uint64_t error_paths = 0;
  std::uint64_t omitted_issues = 0;
  std::uint64_t retry_delay_seconds = 300;
  bool repair_performed = false;
};

struct FolderPreparation {
  std::string token;
  std::string root;
  std::uint64_t files = 0;  // a count
  std::uint64_t unreadable = 0;
  bool truncated = false;
};

struct FolderProbe {
  bool configured = false;
  bool connected = false;
  std::optional<std::string> root;
  std::string state;
};

struct XmlSelection {
  std::string token;
  std::string name;
  // Can run to tens of megabytes, and copying the record copies it too, so pass the record by
  // reference.
  std::string text;  // the whole XML text
};

struct ArtworkResult {
  bool found = false;
  std::optional<std::string> absolute_path;
  std::optional<std::string> data_url;
  std::optional<std::string> mime_type;
  std::optional<std::string> cache_key;
  std::uint64_t bytes = 0;
  std::string source;
};

struct ExportResult {
  std::string path;
  std::uint64_t bytes = 0;
  std::string receipt;
};

// One file moved or copied by the organiser; also an element of its journal.
struct OrganizeOperation {
  std::string track_id;
  std::string from;
  std::string to;
  std::uint64_t size = 0;
  std::string location;
  std::string new_location;
};

struct SkippedItem {
  std::string track_id;
  std::string reason;
};

// Shares its two element types with OrganizeUndoResult, so a change to either element alters both
// answers.
struct OrganizeRunResult {
  std::string journal;
  std::vector<OrganizeOperation> done;
  std::vector<SkippedItem> skipped;
  bool cancelled = false;
};

struct OrganizeUndoResult {
  std::vector<OrganizeOperation> undone;
  std::vector<SkippedItem> skipped;
  std::string mode;
};

struct BridgeResponse {
  bool ok = false;
  // Starts as JSON null, so an untouched response is written as {"ok":false,"data":null}.
  nlohmann::json data;  // passed on as the bridge service answered it
};

struct SeratoDetection {
  bool detected = false;
  std::optional<std::string> process_name;
  bool live_supported = false;
};

}  // namespace quarnel
