/*
 * Turns the result records into the JSON bodies that answer the pages. The write_ functions append
 * one value to a writer they are given, so they can be nested in lists and larger objects; the
 * _body functions create their own writer, or delegate to one that does, and return the finished
 * text. Keys are camelCase and come out in the order of the calls. An empty optional is written as
 * null with its key kept, so an object has the same keys whatever the record holds.
 */
#include "core/records/record_writers.h"

namespace quarnel {

using records::JsonWriter;

namespace {

// Writes a key and its array. The callback must append exactly one value per item, as the writer
// places commas by counting on that; an empty vector gives [] and not null.
template <class T, class WriteElement>
void write_list(JsonWriter& out, std::string_view key, const std::vector<T>& items, WriteElement write_element) {
  out.key(key).begin_array();
  for (const T& item : items) write_element(out, item);
  out.end_array();
}

void write_text_list(JsonWriter& out, std::string_view key, const std::vector<std::string>& texts) {
  write_list(out, key, texts, [](JsonWriter& w, const std::string& text) { w.string(text); });
}

// The pointer refers into the optional passed in, so it must be used while that object lives and
// is unchanged. An optional holding an empty text gives a valid pointer, hence "" and not null.
const std::string* text_or_null(const std::optional<std::string>& text) { return text ? &*text : nullptr; }

void write_folder_status(JsonWriter& out, const FolderStatus& status) {
  out.begin_object();
  out.key("configured").boolean(status.configured);
  out.key("connected").boolean(status.connected);
  out.key("root").optional_string(text_or_null(status.root));
  out.key("message").string(status.message);
  write_list(out, "extraRoots", status.extra_roots, write_extra_root_status);
  out.end_object();
}

// Writes the value alone; the caller must have written the key just before.
void write_optional_unsigned(JsonWriter& out, const std::optional<std::uint64_t>& value) {
  if (value) out.unsigned_integer(*value);
  else out.null();
}

}  // namespace

// Outside the unnamed namespace but used by write_folder_status() above, which relies on the
// declaration in the header.
void write_extra_root_status(JsonWriter& out, const ExtraRootStatus& status) {
  out.begin_object();
  out.key("path").string(status.path);
  out.key("connected").boolean(status.connected);
  out.end_object();
}

// Used by the scan answer, the single-file check and the index manifest, so its keys are also part
// of a stored format.
void write_music_entry(JsonWriter& out, const MusicEntry& entry) {
  out.begin_object();
  out.key("absolutePath").string(entry.absolute_path);
  out.key("relativePath").string(entry.relative_path);
  out.key("bytes").unsigned_integer(entry.bytes);
  out.key("modifiedMs").unsigned_integer(entry.modified_ms);
  out.end_object();
}

void write_file_access_issue(JsonWriter& out, const FileAccessIssue& issue) {
  out.begin_object();
  out.key("path").string(issue.path);
  out.key("operation").string(issue.operation);
  // The key stands apart from its value because the value is chosen between a number and null; one
  // of the two must follow.
  out.key("rawOsError");
  if (issue.raw_os_error) out.signed_integer(*issue.raw_os_error);
  else out.null();
  out.key("kind").string(issue.kind);
  out.key("message").string(issue.message);
  out.key("firstAttemptMs").unsigned_integer(issue.first_attempt_ms);
  out.key("lastAttemptMs").unsigned_integer(issue.last_attempt_ms);
  out.key("attempts").unsigned_integer(issue.attempts);
  out.key("deferredAttempts").unsigned_integer(issue.deferred_attempts);
  out.key("lastAccessSucceededMs");
  write_optional_unsigned(out, issue.last_access_succeeded_ms);
  out.end_object();
}

// One shape serves the run and the undo answers, so a page can read both lists with the same code.
void write_organize_operation(JsonWriter& out, const OrganizeOperation& operation) {
  out.begin_object();
  out.key("trackId").string(operation.track_id);
  out.key("from").string(operation.from);
  out.key("to").string(operation.to);
  out.key("size").unsigned_integer(operation.size);
  out.key("location").string(operation.location);
  out.key("newLocation").string(operation.new_location);
  out.end_object();
}

void write_skipped_item(JsonWriter& out, const SkippedItem& item) {
  out.begin_object();
  out.key("trackId").string(item.track_id);
  out.key("reason").string(item.reason);
  out.end_object();
}

// Gives the writer function a text of its own, so the status can be a whole answer.
std::string folder_status_body(const FolderStatus& status) {
  JsonWriter out;
  write_folder_status(out, status);
  return out.take();
}

// The four letters null are a complete JSON document, so the page can parse the answer whether or
// not there is a status.
std::string optional_folder_status_body(const std::optional<FolderStatus>& status) {
  return status ? folder_status_body(*status) : "null";
}

// Leaves out report.pending_paths, which belongs to the index files; the pages get the
// pendingChecks number and the waitingPaths texts.
std::string scan_report_body(const ScanReport& report) {
  JsonWriter out;
  out.begin_object();
  out.key("root").string(report.root);
  // The longest part as a rule, written straight into the output without an intermediate JSON
  // tree.
  write_list(out, "files", report.files, write_music_entry);
  out.key("visited").unsigned_integer(report.visited);
  out.key("unreadable").unsigned_integer(report.unreadable);
  out.key("truncated").boolean(report.truncated);
  out.key("elapsedMs").unsigned_integer(report.elapsed_ms);
  out.key("cacheHit").boolean(report.cache_hit);
  out.key("excludedDirectories").unsigned_integer(report.excluded_directories);
  write_list(out, "errors", report.errors, write_file_access_issue);
  out.key("rootReadable").boolean(report.root_readable);
  out.key("pendingChecks").unsigned_integer(report.pending_checks);
  write_text_list(out, "waitingPaths", report.waiting_paths);
  out.key("restored").boolean(report.restored);
  // Null when there is no warning, so a page can test the key without comparing texts.
  out.key("indexWarning").optional_string(text_or_null(report.index_warning));
  out.key("enumeratedDirectories").unsigned_integer(report.enumerated_directories);
  out.key("completedChecks").unsigned_integer(report.completed_checks);
  out.key("sourceIdentity").string(report.source_identity);
  out.end_object();
  return out.take();
}

std::string music_file_check_body(const MusicFileCheck& check) {
  JsonWriter out;
  out.begin_object();
  out.key("state").string(check.state);
  out.key("file");
  // The entry is nested as an object in the same form as in a scan's "files" list.
  if (check.file) write_music_entry(out, *check.file);
  else out.null();
  out.key("error").optional_string(text_or_null(check.error));
  out.end_object();
  return out.take();
}

// Uses the same issue writer as the "errors" list of a scan, so both show an issue with the same
// keys.
std::string file_access_report_body(const FileAccessReport& report) {
  JsonWriter out;
  out.begin_object();
  write_list(out, "issues", report.issues, write_file_access_issue);
  out.key("errorPaths").unsigned_integer(report.error_paths);
  out.key("omittedIssues").unsigned_integer(report.omitted_issues);
  out.key("retryDelaySeconds").unsigned_integer(report.retry_delay_seconds);
  out.key("repairPerformed").boolean(report.repair_performed);
  out.end_object();
  return out.take();
}

// Here "files" is a number, whereas in a scan report the same key holds an array of entries.
std::string folder_preparation_body(const FolderPreparation& preparation) {
  JsonWriter out;
  out.begin_object();
  out.key("token").string(preparation.token);
  out.key("root").string(preparation.root);
  out.key("files").unsigned_integer(preparation.files);
  out.key("unreadable").unsigned_integer(preparation.unreadable);
  out.key("truncated").boolean(preparation.truncated);
  out.end_object();
  return out.take();
}

// Has "state" where the folder status has "message" and "extraRoots", so the two answers are not
// interchangeable.
std::string folder_probe_body(const FolderProbe& probe) {
  JsonWriter out;
  out.begin_object();
  out.key("configured").boolean(probe.configured);
  out.key("connected").boolean(probe.connected);
  out.key("root").optional_string(text_or_null(probe.root));
  out.key("state").string(probe.state);
  out.end_object();
  return out.take();
}

// The reserve adds a quarter for escapes: for a text of 40,000,000 bytes it asks for 50,000,000
// plus the name and 128. It is a size hint and not a limit; a text with more escapes makes the
// string grow as usual.
std::string xml_selection_body(const XmlSelection& selection) {
  JsonWriter out;
  // Tens of megabytes: grown once, not doubled step by step (quotes are escaped, so some room on top).
  out.reserve(selection.text.size() + selection.text.size() / 4 + selection.name.size() + 128);
  out.begin_object();
  out.key("token").string(selection.token);
  out.key("name").string(selection.name);
  out.key("text").string(selection.text);
  out.end_object();
  // take() moves the buffer out, so the large text is not copied again on return.
  return out.take();
}

// Takes the selection by reference and passes it on, so the XML is copied just once, into the
// answer.
std::string optional_xml_selection_body(const std::optional<XmlSelection>& selection) {
  return selection ? xml_selection_body(*selection) : "null";
}

// The texts held in optionals and `found` are written independently: a result that was not found
// still has its keys, with null where nothing was set.
std::string artwork_result_body(const ArtworkResult& result) {
  JsonWriter out;
  out.begin_object();
  out.key("found").boolean(result.found);
  out.key("absolutePath").optional_string(text_or_null(result.absolute_path));
  out.key("dataUrl").optional_string(text_or_null(result.data_url));
  out.key("mimeType").optional_string(text_or_null(result.mime_type));
  out.key("cacheKey").optional_string(text_or_null(result.cache_key));
  out.key("bytes").unsigned_integer(result.bytes);
  out.key("source").string(result.source);
  out.end_object();
  return out.take();
}

// The early return covers the empty case, so the dereferences below are valid.
std::string optional_export_result_body(const std::optional<ExportResult>& result) {
  if (!result) return "null";
  JsonWriter out;
  out.begin_object();
  out.key("path").string(result->path);
  out.key("bytes").unsigned_integer(result->bytes);
  out.key("receipt").string(result->receipt);
  out.end_object();
  return out.take();
}

// Items done and items skipped are both listed even when the run was cancelled, so partial work
// stays visible to the page.
std::string organize_run_body(const OrganizeRunResult& result) {
  JsonWriter out;
  out.begin_object();
  out.key("journal").string(result.journal);
  write_list(out, "done", result.done, write_organize_operation);
  write_list(out, "skipped", result.skipped, write_skipped_item);
  out.key("cancelled").boolean(result.cancelled);
  out.end_object();
  return out.take();
}

// Mirrors the run answer, with "undone" for "done" and a mode in place of the journal and the
// cancelled flag.
std::string organize_undo_body(const OrganizeUndoResult& result) {
  JsonWriter out;
  out.begin_object();
  write_list(out, "undone", result.undone, write_organize_operation);
  write_list(out, "skipped", result.skipped, write_skipped_item);
  out.key("mode").string(result.mode);
  out.end_object();
  return out.take();
}

std::string bridge_response_body(const BridgeResponse& response) {
  JsonWriter out;
  out.begin_object();
  out.key("ok").boolean(response.ok);
  // dump() already returns JSON text, so it goes in through raw(); string() would quote it and the
  // page would receive a text instead of a value. The replace handler turns invalid UTF-8 into
  // U+FFFD where the default would throw.
  out.key("data").raw(response.data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  out.end_object();
  return out.take();
}

// The process name is null when none is held, independently of the `detected` flag.
std::string serato_detection_body(const SeratoDetection& detection) {
  JsonWriter out;
  out.begin_object();
  out.key("detected").boolean(detection.detected);
  out.key("processName").optional_string(text_or_null(detection.process_name));
  out.key("liveSupported").boolean(detection.live_supported);
  out.end_object();
  return out.take();
}

// The answer is a bare JSON string, not an object. Backslashes are escaped, so C:\Music is sent as
// "C:\\Music" with its quotes.
std::string optional_path_body(const std::optional<std::string>& path) {
  if (!path) return "null";
  JsonWriter out;
  out.string(*path);
  return out.take();
}

}  // namespace quarnel
